#pragma once

#include "files/TextFile.h"

#include <QByteArrayList>

#include <algorithm>
#include <cerrno>
#include <functional>

// The real file system, except that one chosen call fails with a chosen errno (and does nothing,
// but a failing close still releases its descriptor, and a failing allocate reserves anyway, as
// one that ran out midway may). It also counts open descriptors, records the files it created
// and named, can hand out reads a byte at a time, and can lack unnamed files.
class FaultyFileSystem final : public FileSystem
{
public:
    enum Call {
        None,
        OpenForReading,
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
    };

    // The occurrence-th call of kind call fails with errorCode (an errno value).
    void failAt(Call call, int errorCode, int occurrence = 1)
    {
        m_failCall = call;
        m_failError = errorCode;
        m_failOccurrence = occurrence;
        m_seen = 0;
    }
    void setTrickle(bool trickle) { m_trickle = trickle; }
    // Without them, as on a file system that has no O_TMPFILE.
    void setUnnamedFiles(bool available) { m_unnamed = available; }

    int openDescriptors() const { return m_open; }
    int calls() const { return m_calls; }
    const QByteArrayList &created() const { return m_created; }

    int openForReading(const QByteArray &path) override
    {
        return opened(fails(OpenForReading) ? -m_failError : m_real.openForReading(path));
    }
    int openExistingForWriting(const QByteArray &path) override
    {
        return opened(fails(OpenExistingForWriting) ? -m_failError
                                                    : m_real.openExistingForWriting(path));
    }
    int createNew(const QByteArray &path) override
    {
        if (fails(CreateNew))
            return -m_failError;
        const int fd = opened(m_real.createNew(path));
        if (fd >= 0)
            m_created << path;
        return fd;
    }
    int createUnnamed(const QByteArray &folder) override
    {
        if (!m_unnamed) {
            ++m_calls;
            return -EOPNOTSUPP;
        }
        return opened(fails(CreateNew) ? -m_failError : m_real.createUnnamed(folder));
    }
    int linkUnnamed(int fd, const QByteArray &path) override
    {
        if (fails(LinkUnnamed))
            return -m_failError;
        const int rc = m_real.linkUnnamed(fd, path);
        if (rc >= 0)
            m_created << path;
        return rc;
    }
    qint64 read(int fd, char *buffer, qint64 size) override
    {
        if (fails(Read))
            return -m_failError;
        return m_real.read(fd, buffer, m_trickle ? std::min<qint64>(size, 1) : size);
    }
    qint64 write(int fd, const char *data, qint64 size) override
    {
        return fails(Write) ? -m_failError : m_real.write(fd, data, size);
    }
    int status(int fd, Status &status) override
    {
        return fails(GetStatus) ? -m_failError : m_real.status(fd, status);
    }
    int setMode(int fd, unsigned mode) override
    {
        return fails(SetMode) ? -m_failError : m_real.setMode(fd, mode);
    }
    int setGroup(int fd, unsigned group) override
    {
        return fails(SetGroup) ? -m_failError : m_real.setGroup(fd, group);
    }
    int allocate(int fd, qint64 size) override
    {
        const int rc = m_real.allocate(fd, size);
        return fails(Allocate) ? -m_failError : rc;
    }
    int truncate(int fd, qint64 size) override
    {
        return fails(Truncate) ? -m_failError : m_real.truncate(fd, size);
    }
    int sync(int fd) override { return fails(Sync) ? -m_failError : m_real.sync(fd); }
    int close(int fd) override
    {
        --m_open;
        const int rc = m_real.close(fd);
        return fails(Close) ? -m_failError : rc;
    }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        return fails(Rename) ? -m_failError : m_real.rename(from, to);
    }
    int remove(const QByteArray &path) override
    {
        return fails(Remove) ? -m_failError : m_real.remove(path);
    }
    bool isFolder(const QByteArray &path) override { return m_real.isFolder(path); }
    int folderWritable(const QByteArray &folder) override
    {
        return fails(FolderWritable) ? -m_failError : m_real.folderWritable(folder);
    }
    QByteArray resolveLinks(const QByteArray &path) override { return m_real.resolveLinks(path); }

private:
    bool fails(Call call)
    {
        ++m_calls;
        return call == m_failCall && ++m_seen == m_failOccurrence;
    }
    int opened(int fd)
    {
        if (fd >= 0)
            ++m_open;
        return fd;
    }

    NativeFileSystem m_real;
    Call m_failCall = None;
    int m_failError = 0;
    int m_failOccurrence = 1;
    int m_seen = 0;
    int m_calls = 0;
    int m_open = 0;
    bool m_trickle = false;
    bool m_unnamed = true;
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
