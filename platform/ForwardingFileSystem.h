/*
 * Passes each file operation, arguments unchanged, to the FileSystem given at construction and
 * returns that object's result as it stands. A subclass overrides the calls it wants to alter and
 * reaches the plain behaviour through inner(). Control runs one way: the wrapper never hands
 * itself to the wrapped object, so whatever that object calls on itself does not come back through
 * a subclass's overrides.
 */
#pragma once

#include "platform/FileSystem.h"

// A file system that hands every call to another one: the base of one that changes a few calls
// and leaves the rest as they are.
class ForwardingFileSystem : public FileSystem
{
public:
    // Keeps a reference and takes no ownership: the wrapped file system must outlive this object.
    explicit ForwardingFileSystem(FileSystem &inner) : m_inner(inner) {}

    int openForReading(const QByteArray &path) override { return m_inner.openForReading(path); }
    int openAwaitingWriter(const QByteArray &path) override
    {
        return m_inner.openAwaitingWriter(path);
    }
    int openExistingForWriting(const QByteArray &path) override
    {
        return m_inner.openExistingForWriting(path);
    }
    int createNew(const QByteArray &path, unsigned mode) override
    {
        return m_inner.createNew(path, mode);
    }
    // The descriptor comes back untranslated and can go straight to linkUnnamed. A subclass that
    // returns descriptors of its own must also override the calls that take one, or the inner file
    // system gets numbers it never gave out.
    int createUnnamed(const QByteArray &folder, unsigned mode) override
    {
        return m_inner.createUnnamed(folder, mode);
    }
    int openNoLink(const QByteArray &path) override { return m_inner.openNoLink(path); }
    int linkUnnamed(int fd, const QByteArray &path) override
    {
        return m_inner.linkUnnamed(fd, path);
    }
    int openInput(const QByteArray &path) override { return m_inner.openInput(path); }
    int openFolder(const QByteArray &folder) override { return m_inner.openFolder(folder); }
    int openInputIn(int folderFd, const QByteArray &name) override
    {
        return m_inner.openInputIn(folderFd, name);
    }
    void adviseSequential(int fd) override { m_inner.adviseSequential(fd); }
    // One call here is one call there: a count smaller than size is passed on, not retried.
    qint64 read(int fd, char *buffer, qint64 size) override
    {
        return m_inner.read(fd, buffer, size);
    }
    qint64 write(int fd, const char *data, qint64 size) override
    {
        return m_inner.write(fd, data, size);
    }
    qint64 writeAt(int fd, const char *data, qint64 size, qint64 offset) override
    {
        return m_inner.writeAt(fd, data, size, offset);
    }
    int status(int fd, Status &status) override { return m_inner.status(fd, status); }
    int pathStatus(const QByteArray &path, Status &status) override
    {
        return m_inner.pathStatus(path, status);
    }
    int setMode(int fd, unsigned mode) override { return m_inner.setMode(fd, mode); }
    int setGroup(int fd, unsigned group) override { return m_inner.setGroup(fd, group); }
    int allocate(int fd, qint64 size) override { return m_inner.allocate(fd, size); }
    int truncate(int fd, qint64 size) override { return m_inner.truncate(fd, size); }
    int sync(int fd) override { return m_inner.sync(fd); }
    int close(int fd) override { return m_inner.close(fd); }
    int tryLock(int fd) override { return m_inner.tryLock(fd); }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        return m_inner.rename(from, to);
    }
    int remove(const QByteArray &path) override { return m_inner.remove(path); }
    bool isFolder(const QByteArray &path) override { return m_inner.isFolder(path); }
    int makeFolders(const QByteArray &folder) override { return m_inner.makeFolders(folder); }
    // The caller's own vector goes through, so a subclass that filters or adds entries can do so
    // after the inner call returns.
    int listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                   EntryDetail detail) override
    {
        return m_inner.listFolder(folder, entries, detail);
    }
    int folderWritable(const QByteArray &folder) override
    {
        return m_inner.folderWritable(folder);
    }
    QByteArray resolveLinks(const QByteArray &path) override { return m_inner.resolveLinks(path); }

protected:
    FileSystem &inner() { return m_inner; }

private:
    // A reference cannot be reseated, so the target stays the same for the wrapper's whole life.
    FileSystem &m_inner;
};
