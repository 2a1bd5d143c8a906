#pragma once

#include <QByteArray>
#include <QList>

// Reads an INI settings file the way the Windows profile function GetPrivateProfileStringA does,
// including what the caller's fixed-size buffer keeps. The file is read again at each call and
// never written; a missing file, section or key is no error.
//
// Rules:
// - Lines end at LF, CR LF or a lone CR; blanks (spaces, tabs) around every line are ignored, and
//   so are empty lines, lines starting with ";" and lines before the first section.
// - "[name]" starts a section; the name is what stands between the brackets, trimmed (a line
//   without "]" takes the rest of the line). Text after the "]" is ignored.
// - "key=value": the key is the text before the first "=", the value the text after it, both
//   trimmed. A ";" after the value is part of the value. A value enclosed in a pair of the same
//   quotation marks (' or ") loses that outer pair, so quotes can keep blanks: " a " reads " a ".
// - A line without "=" inside a section is a key without a value: it is listed among the key
//   names, and reading it gives the default.
// - Section and key names match without regard to ASCII letter case. The first section of a
//   name is the one read, later ones of the same name are not; within it the first key of a name
//   gives the value, while the key list names every key line as it stands.
class ProfileFile
{
public:
    // The buffer sizes the program passes to the Windows function.
    static constexpr int ValueBufferSize = 1024;
    static constexpr int KeyListBufferSize = 8192;

    explicit ProfileFile(QByteArray path) : m_path(std::move(path)) {}

    const QByteArray &path() const { return m_path; }

    // The value of key in section, or defaultValue without its trailing blanks, as a buffer of
    // bufferSize bytes holds it: cut to bufferSize - 1 bytes, and ending at a NUL byte.
    QByteArray value(const QByteArray &section, const QByteArray &key,
                     const QByteArray &defaultValue, int bufferSize = ValueBufferSize) const;

    // The key names of section in file order, as a caller reads them from a buffer of bufferSize
    // bytes: the function writes each name followed by a NUL and a second NUL after the last.
    // When that does not fit, it writes the first bufferSize - 2 bytes of the list and two NULs,
    // so the last name that starts in the buffer comes back cut. The caller stops at the first
    // empty name, so a key line with an empty name ("=x") ends the list.
    QList<QByteArray> keyNames(const QByteArray &section, int bufferSize = KeyListBufferSize) const;

private:
    QByteArray m_path;
};
