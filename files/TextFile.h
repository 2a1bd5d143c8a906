#pragma once

#include "files/Exception.h"
#include "files/FileSystem.h"

#include <QByteArray>
#include <QString>

// The failure of a text-file operation. ErrorCode() is the errno value behind it; the message is
// the one the error box shows (before its ".").
class EInOutError : public Exception
{
public:
    // folderExists decides what ENOENT means: the file is missing, or the folder it lies in.
    EInOutError(int errorCode, bool folderExists);

    int ErrorCode() const noexcept { return m_errorCode; }

    // "File not found", "Invalid filename", "Too many open files", "File access denied" or
    // "I/O error n".
    static QString messageFor(int errorCode, bool folderExists);

private:
    int m_errorCode;
};

// Throws the EInOutError of a call on path that failed with errorCode.
[[noreturn]] void throwInOutError(int errorCode, const QByteArray &path, FileSystem &fs);

// Reads a text file line by line. A CR, or a CR and the LF right after it, ends a line; a LF on
// its own is an ordinary byte; 0x1A ends the file wherever it stands; lines have no length limit.
// The file is closed when the reader goes, also after a failure.
class TextFileReader
{
public:
    static constexpr qsizetype BlockSize = 64 * 1024;

    TextFileReader(const QByteArray &path, FileSystem &fs);
    ~TextFileReader();
    TextFileReader(const TextFileReader &) = delete;
    TextFileReader &operator=(const TextFileReader &) = delete;

    // True when no byte is left or the next byte is 0x1A.
    bool atEnd();
    // The next line without its line end; empty at the end of the file.
    QByteArray readLine();
    // The same into line, whose storage is reused.
    void readLine(QByteArray &line);

private:
    bool fill();
    bool available();
    void endAtMark();

    FileSystem &m_fs;
    QByteArray m_path;
    int m_fd = -1;
    QByteArray m_block;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    bool m_ended = false;  // physical end or 0x1A: nothing more is read
    bool m_skipLf = false; // the last line ended at a CR; a LF right after it belongs to it
};

// Gives a file new text so that a failure leaves the old text, and changes nothing but the bytes.
// Where replacing the file keeps everything else (a regular file with one link, owned by the
// user, in a folder the user may write) and where the file is new, the text goes to a temporary
// file beside the target (unnamed where the file system allows), which takes the target's place
// only when all of it is written and on disk. Any other regular file is rewritten in place, so
// its other links, owner, group and mode stay: the text is gathered in memory, its size reserved
// on disk before the old bytes are touched. A symbolic link leads to its target, also one that
// does not exist yet. A device or FIFO takes the text directly. Until commit() is done the target
// stays as it was, and a writer that goes without committing leaves no temporary behind.
class TextFileWriter
{
public:
    static constexpr qsizetype BufferSize = 64 * 1024;

    TextFileWriter(const QByteArray &path, FileSystem &fs);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter &) = delete;
    TextFileWriter &operator=(const TextFileWriter &) = delete;

    void write(const char *data, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Writes out the text, syncs and closes the file and, for a temporary, puts it in the
    // target's place.
    void commit();

    // The temporary file while it has a name (an unnamed one gets it just before the rename).
    const QByteArray &temporaryPath() const { return m_tempPath; }
    bool rewritesInPlace() const { return m_way == InPlace; }

private:
    enum Way { Replace, InPlace, Direct };

    bool replaceKeepsAllBut(const FileSystem::Status &target);
    void createTemporary();
    void createNamedTemporary();
    void nameTemporary();
    QByteArray temporaryName() const;
    void dropTemporary();
    void commitInPlace();
    void flush();
    void writeOut(const char *data, qsizetype size);
    [[noreturn]] void fail(int errorCode);

    FileSystem &m_fs;
    QByteArray m_target;   // the target with its links resolved
    QByteArray m_tempPath; // a temporary's name while it has one
    Way m_way = Replace;
    int m_fd = -1;
    qint64 m_oldSize = 0; // in place: the size to put back when no room can be reserved
    QByteArray m_buffer;  // in place it grows to hold the whole text
    qsizetype m_used = 0;
};
