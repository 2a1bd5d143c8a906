#pragma once

#include <QByteArray>

// The calls that the program makes of the file system to read and write files, so that tests can
// fail any one of them.
// Paths are the file system's bytes. Each call returns a result of zero or more, or -errno.
class FileSystem
{
public:
    struct Status
    {
        bool regular = false; // a regular file, as opposed to a folder, device, FIFO or socket
        unsigned mode = 0;    // permission bits
        qint64 size = 0;
        unsigned links = 0;       // names the file has
        bool ownedByUser = false; // owned by the user the program runs as (the effective one)
        unsigned group = 0;
        bool characterDevice = false; // a terminal, /dev/zero, /dev/urandom, ...
        bool terminal = false;        // a character device that is a terminal
    };

    virtual ~FileSystem() = default;

    // Returns a descriptor. Neither call waits for the other end of a FIFO.
    virtual int openForReading(const QByteArray &path) = 0;
    // Opens for reading as a plain open does: a FIFO waits until a writer opens it.
    virtual int openAwaitingWriter(const QByteArray &path) = 0;
    // Opens an existing file for writing without creating or emptying it.
    virtual int openExistingForWriting(const QByteArray &path) = 0;
    // Creates a file that must not exist yet (EEXIST if it does), for writing.
    virtual int createNew(const QByteArray &path) = 0;
    // Creates a file without a name in folder (empty: the current one), for writing; EOPNOTSUPP,
    // EISDIR or EINVAL when the file system cannot.
    virtual int createUnnamed(const QByteArray &folder) = 0;
    // Gives the unnamed file fd the name path (EEXIST if that is taken).
    virtual int linkUnnamed(int fd, const QByteArray &path) = 0;

    virtual qint64 read(int fd, char *buffer, qint64 size) = 0;
    virtual qint64 write(int fd, const char *data, qint64 size) = 0;
    // Writes at offset, leaving the descriptor's own position where it was.
    virtual qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) = 0;
    virtual int status(int fd, Status &status) = 0;
    virtual int setMode(int fd, unsigned mode) = 0;
    virtual int setGroup(int fd, unsigned group) = 0;
    // Reserves the disk space for the first size bytes; EOPNOTSUPP when the file system cannot.
    virtual int allocate(int fd, qint64 size) = 0;
    virtual int truncate(int fd, qint64 size) = 0;
    virtual int sync(int fd) = 0;
    virtual int close(int fd) = 0;
    // Takes the advisory lock of the open file fd without waiting: -EWOULDBLOCK while another
    // open file holds it. The lock goes with the last descriptor of that open file.
    virtual int tryLock(int fd) = 0;

    virtual int rename(const QByteArray &from, const QByteArray &to) = 0;
    virtual int remove(const QByteArray &path) = 0;
    // True when path names an existing folder; the empty path is the current folder.
    virtual bool isFolder(const QByteArray &path) = 0;
    // Zero when the user may add and remove names in folder (empty: the current one).
    virtual int folderWritable(const QByteArray &folder) = 0;
    // The path with every symbolic link resolved, or path itself when that is not possible. A
    // dangling link resolves to the missing file it names.
    virtual QByteArray resolveLinks(const QByteArray &path) = 0;
};

#ifndef Q_OS_WIN
// The file system through POSIX calls; EINTR is retried.
class PosixFileSystem final : public FileSystem
{
public:
    int openForReading(const QByteArray &path) override;
    int openAwaitingWriter(const QByteArray &path) override;
    int openExistingForWriting(const QByteArray &path) override;
    int createNew(const QByteArray &path) override;
    int createUnnamed(const QByteArray &folder) override;
    int linkUnnamed(int fd, const QByteArray &path) override;
    qint64 read(int fd, char *buffer, qint64 size) override;
    qint64 write(int fd, const char *data, qint64 size) override;
    qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) override;
    int status(int fd, Status &status) override;
    int setMode(int fd, unsigned mode) override;
    int setGroup(int fd, unsigned group) override;
    int allocate(int fd, qint64 size) override;
    int truncate(int fd, qint64 size) override;
    int sync(int fd) override;
    int close(int fd) override;
    int tryLock(int fd) override;
    int rename(const QByteArray &from, const QByteArray &to) override;
    int remove(const QByteArray &path) override;
    bool isFolder(const QByteArray &path) override;
    int folderWritable(const QByteArray &folder) override;
    QByteArray resolveLinks(const QByteArray &path) override;
};
using NativeFileSystem = PosixFileSystem;
#else
// The file system through Windows' wide-character calls: path bytes are UTF-8 (or, when they are
// no valid UTF-8, the ANSI code page), so no name passes through the ANSI code page on its way
// out. Descriptors are C run-time descriptors over Windows handles; errors are errno values or
// WindowsErrorBase + Windows' code. Files are opened sharing read, write and delete access, as
// the program never locks a file against others. A temporary replaces its target through
// ReplaceFileW, which keeps the target's attributes, security and streams; an unnamed file
// cannot be made.
class WindowsFileSystem final : public FileSystem
{
public:
    int openForReading(const QByteArray &path) override;
    int openAwaitingWriter(const QByteArray &path) override;
    int openExistingForWriting(const QByteArray &path) override;
    int createNew(const QByteArray &path) override;
    int createUnnamed(const QByteArray &folder) override;
    int linkUnnamed(int fd, const QByteArray &path) override;
    qint64 read(int fd, char *buffer, qint64 size) override;
    qint64 write(int fd, const char *data, qint64 size) override;
    qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) override;
    int status(int fd, Status &status) override;
    int setMode(int fd, unsigned mode) override;
    int setGroup(int fd, unsigned group) override;
    int allocate(int fd, qint64 size) override;
    int truncate(int fd, qint64 size) override;
    int sync(int fd) override;
    int close(int fd) override;
    int tryLock(int fd) override;
    int rename(const QByteArray &from, const QByteArray &to) override;
    int remove(const QByteArray &path) override;
    bool isFolder(const QByteArray &path) override;
    int folderWritable(const QByteArray &folder) override;
    QByteArray resolveLinks(const QByteArray &path) override;
};
using NativeFileSystem = WindowsFileSystem;
#endif
