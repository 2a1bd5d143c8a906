#pragma once

#include "platform/Exception.h"
#include "platform/FileSystem.h"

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

// A character device other than a terminal (/dev/zero, /dev/urandom, ...) given as a text file
// to read: its text would never end. It reads as a file the user may not open ("File access
// denied"), as a folder in a file's place does.
class CharacterDeviceRefused : public EInOutError
{
public:
    CharacterDeviceRefused();
    // What the command line says of it.
    static constexpr char Reason[] = "a character device, not a list file";
};

// Opens the text file at path for reading, as TextFileReader does, and returns its descriptor;
// throws EInOutError, CharacterDeviceRefused for a device that never ends. With awaitWriter a
// FIFO waits for its writer, as command-line programs do; without, a FIFO that has none reads
// as empty at once (the window must not hang).
int openTextForReading(const QByteArray &path, FileSystem &fs, bool awaitWriter);

// Throws the EInOutError of a call on path that failed with errorCode.
[[noreturn]] void throwInOutError(int errorCode, const QByteArray &path, FileSystem &fs);

// Reads a text file line by line. A CR, or a CR and the LF right after it, ends a line; a LF on
// its own is an ordinary byte; 0x1A ends the file wherever it stands; lines have no length limit.
// The file is closed when the reader goes, also after a failure.
class TextFileReader
{
public:
    static constexpr qsizetype BlockSize = 64 * 1024;

    TextFileReader(const QByteArray &path, FileSystem &fs, bool awaitWriter = false);
    ~TextFileReader();
    TextFileReader(const TextFileReader &) = delete;
    TextFileReader &operator=(const TextFileReader &) = delete;

    // True when no byte is left or the next byte is 0x1A.
    bool atEnd();
    // The next line without its line end; empty at the end of the file.
    QByteArray readLine();
    // The same into line, whose storage is reused.
    void readLine(QByteArray &line);
    // A line longer than most bytes (unless negative) throws ListTooLarge, after reading no
    // more than that of it.
    void setLongestLine(qint64 most) { m_longest = most; }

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
    qint64 m_longest = -1;
};

// Gives a file new text so that a failure leaves the old text, and changes nothing but the bytes.
// Where replacing the file keeps everything else (a regular file with one link, owned by the
// user, in a folder the user may write) and where the file is new, the text goes to a temporary
// file beside the target (unnamed where the file system allows), which takes the target's place
// only when all of it is written and on disk. Any other regular file is rewritten in place, so
// its other links, owner, group and mode stay: the text is gathered in memory; before an old byte
// changes, the old text is copied to a hidden file beside the target (siblingCopyPath) and put on
// disk, and the new size is reserved (or, where the file system cannot reserve, the bytes past
// the old end are written first). A failure then puts the old text back, and the copy goes once
// the new text is on disk, so a crash at any moment leaves the old text, the new text, or the old
// text in the copy. Only where the folder cannot take the copy (a writable file in a folder the
// user may not write) does a crash midway leave a mixed file. A symbolic link leads to its
// target, also one that does not exist yet. A device or FIFO takes the text directly. Until
// commit() is done the target stays as it was, and a writer that goes without committing leaves
// no temporary behind. A save also removes what a save of the same file that did not finish left
// beside it (a temporary, a copy), unless a save still running holds it.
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
    void removeLeftovers();
    int openTemporary(QByteArray &name);
    void createTemporary();
    int nameUnnamed(int fd, QByteArray &name);
    void dropTemporary();
    void commitInPlace();
    void keepOldText();
    int copyOldText(int from, int to, qint64 &copied);
    void makeRoom(qint64 size);
    void undoInPlace();
    bool putOldTextBack();
    void dropCopy();
    void syncFolder();
    void flush();
    void writeOut(const char *data, qsizetype size);
    [[noreturn]] void fail(int errorCode);

    FileSystem &m_fs;
    QByteArray m_target;   // the target with its links resolved
    QByteArray m_tempPath; // a temporary's name while it has one
    Way m_way = Replace;
    int m_fd = -1;
    QByteArray m_buffer; // in place it grows to hold the whole text
    qsizetype m_used = 0;

    // In place:
    qint64 m_oldSize = 0;
    unsigned m_oldMode = 0;
    bool m_folderTakesCopy = false;
    int m_copyFd = -1;      // the copy of the old text, held (and locked) while it is needed
    QByteArray m_copyTemp;  // its temporary name while it is written
    QByteArray m_copyPath;  // its own name once it is whole and on disk
    bool m_tailWritten = false; // the bytes past the old end went first (no reservation)
    bool m_overwritten = false; // an old byte may have changed
};

// The hidden file beside path (its links resolved) in which a rewrite in place keeps the old
// text until the new text is on disk: ".NAME.quorvid-old".
QByteArray siblingCopyPath(const QByteArray &path);

// The copy of the old text that a save in place of the file at path left behind when it did not
// finish (a crash, a kill), or empty when there is none or a save is still writing it.
QByteArray unfinishedSaveCopy(const QByteArray &path, FileSystem &fs);
