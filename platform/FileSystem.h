#pragma once

#include <QByteArray>

#include <vector>

// Every call that the program makes of the file system, so that tests can fail any one of them.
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
        unsigned owner = 0;       // the owner's user id
        unsigned group = 0;
        bool folder = false;
        quint64 device = 0; // device and node together tell one file from every other
        quint64 node = 0;
        bool characterDevice = false; // a terminal, /dev/zero, /dev/urandom, ...
        bool terminal = false;        // a character device that is a terminal
        // A symbolic link (on Windows also a junction): set only by a listing that asks for
        // the entries' own status, which then says nothing more of it.
        bool symbolicLink = false;

        // Owned by the user the program runs as (the effective one). Asked only by a save, so
        // that a status taken for every file of a digest costs no call more.
        bool ownedByUser() const;
    };

    // One name in a folder, with the status of what it names when asked for (WithStatus: links
    // followed; WithOwnStatus: a symbolic link is not followed but marked as one; statusError is
    // the errno when that failed).
    struct FolderEntry
    {
        QByteArray name;
        int statusError = 0;
        Status status;
    };
    enum class EntryDetail { NamesOnly, WithStatus, WithOwnStatus };

    virtual ~FileSystem() = default;

    // Returns a descriptor. Neither call waits for the other end of a FIFO.
    virtual int openForReading(const QByteArray &path) = 0;
    // Opens for reading as a plain open does: a FIFO waits until a writer opens it.
    virtual int openAwaitingWriter(const QByteArray &path) = 0;
    // Opens an existing file for writing without creating or emptying it.
    virtual int openExistingForWriting(const QByteArray &path) = 0;
    // Creates a file that must not exist yet (EEXIST if it does), for writing, with the permission
    // bits mode less the umask from its first moment (Windows keeps the folder's rights).
    virtual int createNew(const QByteArray &path, unsigned mode) = 0;
    // Creates a file without a name in folder (empty: the current one), for writing, as createNew
    // does; EOPNOTSUPP, EISDIR or EINVAL when the file system cannot.
    virtual int createUnnamed(const QByteArray &folder, unsigned mode) = 0;
    // Opens path for reading as openForReading does, but only what the name itself is: a
    // symbolic link (on Windows any reparse point) is refused with ELOOP.
    virtual int openNoLink(const QByteArray &path) = 0;
    // Gives the unnamed file fd the name path (EEXIST if that is taken).
    virtual int linkUnnamed(int fd, const QByteArray &path) = 0;

    // Opens a file for the digest: for reading, without waiting for a FIFO's writer and without
    // making a terminal ours. The descriptor stays non-blocking, which changes nothing for the
    // regular files that are read.
    virtual int openInput(const QByteArray &path) = 0;
    // A descriptor of folder for openInputIn, so that the system looks up only the last name of
    // a path; EOPNOTSUPP where it has no such thing.
    virtual int openFolder(const QByteArray &folder) = 0;
    // openInput of the name in the folder that folderFd stands for.
    virtual int openInputIn(int folderFd, const QByteArray &name) = 0;
    // A hint that fd will be read from its start to its end.
    virtual void adviseSequential(int fd) = 0;

    virtual qint64 read(int fd, char *buffer, qint64 size) = 0;
    virtual qint64 write(int fd, const char *data, qint64 size) = 0;
    // Writes at offset, leaving the descriptor's own position where it was.
    virtual qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) = 0;
    virtual int status(int fd, Status &status) = 0;
    // The status of what path names, links followed.
    virtual int pathStatus(const QByteArray &path, Status &status) = 0;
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
    // Makes folder and those above it that are missing; zero when it exists afterwards.
    virtual int makeFolders(const QByteArray &folder) = 0;
    // The names in folder but "." and "..", in the system's order.
    virtual int listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                           EntryDetail detail) = 0;
    // Zero when the user may add and remove names in folder (empty: the current one).
    virtual int folderWritable(const QByteArray &folder) = 0;
    // The path with every symbolic link resolved, or path itself when that is not possible. A
    // dangling link resolves to the missing file it names.
    virtual QByteArray resolveLinks(const QByteArray &path) = 0;
};

// The file system of the machine, through the system's own calls (FileSystem_unix.cpp,
// FileSystem_win.cpp). It keeps no state, so one serves every thread.
class NativeFileSystem final : public FileSystem
{
public:
    int openInput(const QByteArray &path) override;
    int openFolder(const QByteArray &folder) override;
    int openInputIn(int folderFd, const QByteArray &name) override;
    void adviseSequential(int fd) override;
    int pathStatus(const QByteArray &path, Status &status) override;
    int makeFolders(const QByteArray &folder) override;
    int listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                   EntryDetail detail) override;
    int openForReading(const QByteArray &path) override;
    int openAwaitingWriter(const QByteArray &path) override;
    int openExistingForWriting(const QByteArray &path) override;
    int createNew(const QByteArray &path, unsigned mode) override;
    int createUnnamed(const QByteArray &folder, unsigned mode) override;
    int openNoLink(const QByteArray &path) override;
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

// The machine's own file system, for the callers that are given none.
FileSystem &systemFileSystem();
