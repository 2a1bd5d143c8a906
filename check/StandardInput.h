#pragma once

#include "files/FileSystem.h"

// The file system of the command line: the list "-" is standard input, as for md5sum. Reading it
// reads a duplicate of descriptor 0, so closing the list leaves standard input open; everything
// else goes to the POSIX file system unchanged.
class CommandLineFileSystem final : public FileSystem
{
public:
    static bool isStandardStream(const QByteArray &path) { return path == "-"; }

    int openForReading(const QByteArray &path) override;
    int openAwaitingWriter(const QByteArray &path) override;
    int openExistingForWriting(const QByteArray &path) override
    {
        return m_posix.openExistingForWriting(path);
    }
    int createNew(const QByteArray &path) override { return m_posix.createNew(path); }
    int createUnnamed(const QByteArray &folder) override { return m_posix.createUnnamed(folder); }
    int linkUnnamed(int fd, const QByteArray &path) override
    {
        return m_posix.linkUnnamed(fd, path);
    }
    qint64 read(int fd, char *buffer, qint64 size) override
    {
        return m_posix.read(fd, buffer, size);
    }
    qint64 write(int fd, const char *data, qint64 size) override
    {
        return m_posix.write(fd, data, size);
    }
    qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) override
    {
        return m_posix.writeAt(fd, data, size, offset);
    }
    int status(int fd, Status &status) override { return m_posix.status(fd, status); }
    int setMode(int fd, unsigned mode) override { return m_posix.setMode(fd, mode); }
    int setGroup(int fd, unsigned group) override { return m_posix.setGroup(fd, group); }
    int allocate(int fd, qint64 size) override { return m_posix.allocate(fd, size); }
    int truncate(int fd, qint64 size) override { return m_posix.truncate(fd, size); }
    int sync(int fd) override { return m_posix.sync(fd); }
    int close(int fd) override { return m_posix.close(fd); }
    int tryLock(int fd) override { return m_posix.tryLock(fd); }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        return m_posix.rename(from, to);
    }
    int remove(const QByteArray &path) override { return m_posix.remove(path); }
    bool isFolder(const QByteArray &path) override { return m_posix.isFolder(path); }
    int folderWritable(const QByteArray &folder) override
    {
        return m_posix.folderWritable(folder);
    }
    QByteArray resolveLinks(const QByteArray &path) override { return m_posix.resolveLinks(path); }

private:
    PosixFileSystem m_posix;
};
