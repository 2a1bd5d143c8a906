#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

class FileSystem;

// Reads an INI settings file the way the Windows profile function GetPrivateProfileStringA does,
// including what the caller's fixed-size buffer keeps. The file is read once, at the first call,
// and never written; a missing file, section or key is no error. The path goes to the file
// system as the bytes it holds. Only a regular file of at most 64 MiB is read (opened without
// waiting); anything else in its place reads as a missing file. Where the system has the function
// itself (Windows), the function answers (systemProfileString).
//
// Rules:
// - A file that starts with the UTF-16LE mark (FF FE) is UTF-16 text, and its names and values
//   come back in UTF-8; any other file is 8-bit text, read as its bytes (a UTF-8 mark at its
//   start is skipped).
// - Lines end at LF, CR LF or a lone CR. Blanks (space, tab and the DOS end-of-file byte 0x1A)
//   at either end of a line, name or value are ignored; so are empty lines, lines starting with
//   ";" and lines before the first section.
// - A line that starts with "[" and holds a "]" later on starts a section; the name is what
//   stands between the "[" and the last "]", trimmed, and text after that "]" is ignored. A line
//   "[name" without "]" is no header: the section before it goes on.
// - "key=value": the key is the text before the first "=", the value the text after it, both
//   trimmed. A ";" after the value is part of the value. A value enclosed in a pair of the same
//   quotation marks (' or ") loses that outer pair, so quotes can keep blanks: " a " reads " a ".
// - A line without "=" is no key: it is neither listed among the key names nor read as a value.
//   So "# note" or "rem note" is skipped, but "#k=v" is a key "#k".
// - A NUL byte ends the name or value that it stands in; the next line is read as usual. A line
//   that starts with NUL is no header.
// - Section and key names match without regard to ASCII letter case. The first section of a
//   name is the one read, later ones of the same name are not; within it the first key of a name
//   gives the value, while the key list names every key line as it stands.
class ProfileFile
{
public:
    // The buffer sizes the program passes to the Windows function.
    static constexpr int ValueBufferSize = 1024;
    static constexpr int KeyListBufferSize = 8192;

    ProfileFile(QByteArray path, FileSystem &fs) : m_path(std::move(path)), m_fs(fs) {}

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
    struct Section
    {
        QList<QByteArray> names;              // every key line's name, in file order
        QHash<QByteArray, QByteArray> values; // lower-case name: the value of its first line
    };

    const Section *section(const QByteArray &name) const;

    QByteArray m_path;
    FileSystem &m_fs;
    // Lower-case section name: its first section. Filled at the first call.
    mutable std::optional<QHash<QByteArray, Section>> m_sections;
};
