#pragma once

#include "files/FileSystem.h"

// The file system of the command line: the list "-" is standard input, as for md5sum. Reading it
// reads a duplicate of descriptor 0, so closing the list leaves standard input open; everything
// else goes to the system's file system unchanged.
class CommandLineFileSystem final : public FileSystem
{
public:
    static bool isStandardStream(const QByteArray &path) { return path == "-"; }

    int openForReading(const QByteArray &path) override;
    int openAwaitingWriter(const QByteArray &path) override;
    int openExistingForWriting(const QByteArray &path) override
    {
        return m_system.openExistingForWriting(path);
    }
    int createNew(const QByteArray &path) override { return m_system.createNew(path); }
    int createUnnamed(const QByteArray &folder) override { return m_system.createUnnamed(folder); }
    int linkUnnamed(int fd, const QByteArray &path) override
    {
        return m_system.linkUnnamed(fd, path);
    }
    qint64 read(int fd, char *buffer, qint64 size) override
    {
        return m_system.read(fd, buffer, size);
    }
    qint64 write(int fd, const char *data, qint64 size) override
    {
        return m_system.write(fd, data, size);
    }
    qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) override
    {
        return m_system.writeAt(fd, data, size, offset);
    }
    int status(int fd, Status &status) override { return m_system.status(fd, status); }
    int setMode(int fd, unsigned mode) override { return m_system.setMode(fd, mode); }
    int setGroup(int fd, unsigned group) override { return m_system.setGroup(fd, group); }
    int allocate(int fd, qint64 size) override { return m_system.allocate(fd, size); }
    int truncate(int fd, qint64 size) override { return m_system.truncate(fd, size); }
    int sync(int fd) override { return m_system.sync(fd); }
    int close(int fd) override { return m_system.close(fd); }
    int tryLock(int fd) override { return m_system.tryLock(fd); }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        return m_system.rename(from, to);
    }
    int remove(const QByteArray &path) override { return m_system.remove(path); }
    bool isFolder(const QByteArray &path) override { return m_system.isFolder(path); }
    int folderWritable(const QByteArray &folder) override
    {
        return m_system.folderWritable(folder);
    }
    QByteArray resolveLinks(const QByteArray &path) override { return m_system.resolveLinks(path); }

private:
    NativeFileSystem m_system;
};
