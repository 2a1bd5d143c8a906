#pragma once

#include "files/InOutError.h"

#include <QByteArrayList>

#include <QList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The real file system, except that one chosen call fails with a chosen errno (and does nothing,
// but a failing close still releases its descriptor, and a failing allocate reserves anyway, as
// one that ran out midway may). It also counts open descriptors, records the files it created
// and named and the calls made, can hand out reads a byte at a time or as a hook decides, can
// lack unnamed files and the reservation of space, can have a disk that holds only so many more
// bytes, and can end the process by SIGKILL just before a chosen call, as a crash or a kill -9
// would.
class FaultyFileSystem final : public FileSystem
{
public:
    enum Call {
        None,
        OpenForReading,
        OpenInput, // also within a folder
        OpenFolder,
        OpenExistingForWriting,
        CreateNew, // also of an unnamed file
        LinkUnnamed,
        Read,
        Write,
        GetStatus,
        SetMode,
        SetGroup,
        Allocate,
        Truncate,
        Sync,
        Close,
        Rename,
        Remove,
        FolderWritable,
        PathStatus,
        MakeFolders,
        ListFolder,
        WriteAt,
        TryLock,
        OpenAwaitingWriter,
        OpenNoLink,
    };
    // Asked before every read that is not failed: the result to give instead of the real
    // read's, or nothing for the real read.
    using ReadHook = std::function<std::optional<qint64>(int fd, char *buffer, qint64 size)>;

    // The occurrence-th call of kind call fails with errorCode (an errno value), and no other.
    void failAt(Call call, int errorCode, int occurrence = 1)
    {
        m_faults.clear();
        alsoFailAt(call, errorCode, occurrence);
    }
    // One more call that fails, beside those planned already: a second fault.
    void alsoFailAt(Call call, int errorCode, int occurrence = 1)
    {
        m_faults.push_back({call, errorCode, occurrence, 0});
    }
    // Called before every call (its kind given), as a test watches the files between calls.
    using CallHook = std::function<void(Call)>;
    void setCallHook(CallHook hook) { m_callHook = std::move(hook); }
    void setTrickle(bool trickle) { m_trickle = trickle; }
    void setReadHook(ReadHook hook) { m_readHook = std::move(hook); }
    // The file system underneath, which fails nothing.
    FileSystem &real() { return m_real; }
    // Without them, as on a file system that has no O_TMPFILE.
    void setUnnamedFiles(bool available) { m_unnamed = available; }
    // Without it, as on ext3 or many network and FUSE file systems: allocate says EOPNOTSUPP.
    void setAllocation(bool available) { m_allocation = available; }
    // From now on the files may grow by bytes in all, then the disk is full (ENOSPC); a write
    // that does not fit is cut short at the point where the disk fills up.
    void setFreeSpace(qint64 bytes) { m_free = bytes; }
    // The process ends by SIGKILL just before the call-th call (counting from 1, all kinds).
    void killAt(int call) { m_killAt = call; }

    int openDescriptors() const { return m_open; }
    int calls() const { return m_calls; }
    // The kind of every call so far, in order.
    const QList<Call> &log() const { return m_log; }
    const QByteArrayList &created() const { return m_created; }

    int openForReading(const QByteArray &path) override
    {
        return opened(fails(OpenForReading) ? -m_failedWith : m_real.openForReading(path));
    }
    int openInput(const QByteArray &path) override
    {
        return opened(fails(OpenInput) ? -m_failedWith : m_real.openInput(path));
    }
    int openFolder(const QByteArray &folder) override
    {
        return opened(fails(OpenFolder) ? -m_failedWith : m_real.openFolder(folder));
    }
    int openInputIn(int folderFd, const QByteArray &name) override
    {
        return opened(fails(OpenInput) ? -m_failedWith : m_real.openInputIn(folderFd, name));
    }
    void adviseSequential(int fd) override { m_real.adviseSequential(fd); }
    int openAwaitingWriter(const QByteArray &path) override
    {
        return opened(fails(OpenAwaitingWriter) ? -m_failedWith : m_real.openAwaitingWriter(path));
    }
    int openExistingForWriting(const QByteArray &path) override
    {
        return opened(fails(OpenExistingForWriting) ? -m_failedWith
                                                    : m_real.openExistingForWriting(path));
    }
    int createNew(const QByteArray &path, unsigned mode) override
    {
        if (fails(CreateNew))
            return -m_failedWith;
        const int fd = opened(m_real.createNew(path, mode));
        if (fd >= 0)
            m_created << path;
        return fd;
    }
    int createUnnamed(const QByteArray &folder, unsigned mode) override
    {
        if (!m_unnamed) {
            counted(CreateNew); // a failure planned for creating a file is for the named one
            return -EOPNOTSUPP;
        }
        return opened(fails(CreateNew) ? -m_failedWith : m_real.createUnnamed(folder, mode));
    }
    int openNoLink(const QByteArray &path) override
    {
        return opened(fails(OpenNoLink) ? -m_failedWith : m_real.openNoLink(path));
    }
    int linkUnnamed(int fd, const QByteArray &path) override
    {
        if (fails(LinkUnnamed))
            return -m_failedWith;
        const int rc = m_real.linkUnnamed(fd, path);
        if (rc >= 0)
            m_created << path;
        return rc;
    }
    qint64 read(int fd, char *buffer, qint64 size) override
    {
        if (fails(Read))
            return -m_failedWith;
        if (m_readHook) {
            if (const std::optional<qint64> result = m_readHook(fd, buffer, size))
                return *result;
        }
        return m_real.read(fd, buffer, m_trickle ? std::min<qint64>(size, 1) : size);
    }
    qint64 write(int fd, const char *data, qint64 size) override
    {
        if (fails(Write))
            return -m_failedWith;
        const qint64 offset = ::lseek(fd, 0, SEEK_CUR);
        const qint64 fits = offset < 0 ? size : room(fd, offset, size);
        if (fits <= 0)
            return -ENOSPC;
        const qint64 before = sizeOf(fd);
        return spent(before, offset, m_real.write(fd, data, fits));
    }
    qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) override
    {
        if (fails(WriteAt))
            return -m_failedWith;
        const qint64 fits = room(fd, offset, size);
        if (fits <= 0)
            return -ENOSPC;
        const qint64 before = sizeOf(fd);
        return spent(before, offset, m_real.writeAt(fd, data, fits, offset));
    }
    int status(int fd, Status &status) override
    {
        return fails(GetStatus) ? -m_failedWith : m_real.status(fd, status);
    }
    int pathStatus(const QByteArray &path, Status &status) override
    {
        return fails(PathStatus) ? -m_failedWith : m_real.pathStatus(path, status);
    }
    int setMode(int fd, unsigned mode) override
    {
        return fails(SetMode) ? -m_failedWith : m_real.setMode(fd, mode);
    }
    int setGroup(int fd, unsigned group) override
    {
        return fails(SetGroup) ? -m_failedWith : m_real.setGroup(fd, group);
    }
    int allocate(int fd, qint64 size) override
    {
        const bool failing = fails(Allocate);
        if (!m_allocation)
            return -EOPNOTSUPP;
        if (room(fd, 0, size) < size)
            return -ENOSPC;
        const qint64 before = sizeOf(fd);
        const int rc = m_real.allocate(fd, size);
        if (rc == 0)
            m_free -= std::max<qint64>(0, size - before);
        return failing ? -m_failedWith : rc;
    }
    int truncate(int fd, qint64 size) override
    {
        return fails(Truncate) ? -m_failedWith : m_real.truncate(fd, size);
    }
    int sync(int fd) override { return fails(Sync) ? -m_failedWith : m_real.sync(fd); }
    int close(int fd) override
    {
        --m_open;
        const int rc = m_real.close(fd);
        return fails(Close) ? -m_failedWith : rc;
    }
    int tryLock(int fd) override { return fails(TryLock) ? -m_failedWith : m_real.tryLock(fd); }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        return fails(Rename) ? -m_failedWith : m_real.rename(from, to);
    }
    int remove(const QByteArray &path) override
    {
        return fails(Remove) ? -m_failedWith : m_real.remove(path);
    }
    bool isFolder(const QByteArray &path) override { return m_real.isFolder(path); }
    int makeFolders(const QByteArray &folder) override
    {
        return fails(MakeFolders) ? -m_failedWith : m_real.makeFolders(folder);
    }
    int listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                   EntryDetail detail) override
    {
        return fails(ListFolder) ? -m_failedWith : m_real.listFolder(folder, entries, detail);
    }
    int folderWritable(const QByteArray &folder) override
    {
        return fails(FolderWritable) ? -m_failedWith : m_real.folderWritable(folder);
    }
    QByteArray resolveLinks(const QByteArray &path) override { return m_real.resolveLinks(path); }

private:
    void counted(Call call)
    {
        if (++m_calls == m_killAt)
            killProcess();
        m_log.append(call);
        if (m_callHook)
            m_callHook(call);
    }
    // Ends the process at once, as a kill -9 does.
    [[noreturn]] static void killProcess();
    bool fails(Call call)
    {
        counted(call);
        for (Fault &fault : m_faults) {
            if (fault.call == call && ++fault.seen == fault.occurrence) {
                m_failedWith = fault.errorCode;
                return true;
            }
        }
        return false;
    }
    static qint64 sizeOf(int fd)
    {
        struct stat st = {};
        return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    }
    // How much of size bytes at offset the disk takes: what overwrites the file, and what fits
    // of the rest.
    qint64 room(int fd, qint64 offset, qint64 size) const
    {
        const qint64 growth = std::max<qint64>(0, offset + size - std::max(sizeOf(fd), offset));
        return size - growth + std::min(growth, std::max<qint64>(0, m_free));
    }
    // Counts what written bytes at offset grew a file of size before by.
    qint64 spent(qint64 before, qint64 offset, qint64 written)
    {
        if (written > 0 && offset >= 0)
            m_free -= std::max<qint64>(0, offset + written - std::max(before, offset));
        return written;
    }
    int opened(int fd)
    {
        if (fd >= 0)
            ++m_open;
        return fd;
    }

    struct Fault
    {
        Call call;
        int errorCode;
        int occurrence;
        int seen;
    };

    NativeFileSystem m_real;
    std::vector<Fault> m_faults;
    int m_failedWith = 0;
    CallHook m_callHook;
    int m_calls = 0;
    int m_open = 0;
    bool m_trickle = false;
    ReadHook m_readHook;
    bool m_unnamed = true;
    bool m_allocation = true;
    qint64 m_free = std::numeric_limits<qint64>::max();
    int m_killAt = 0;
    QList<Call> m_log;
    QByteArrayList m_created;
};

// The message of the error (an I/O error or another of the program's) that action throws, or
// "<no error>".
inline QString errorMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
