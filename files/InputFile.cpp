#include "files/InputFile.h"

#include "platform/FileSystem.h"

#include <cerrno>

FolderOpener::~FolderOpener()
{
    if (m_folderFd >= 0)
        m_fs.close(m_folderFd);
}

void FolderOpener::release()
{
    if (m_folderFd >= 0)
        m_fs.close(m_folderFd);
    m_folderFd = -1;
}

int FolderOpener::open(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // No folder, or no name after it (a path ending in "/" names the folder itself).
    if (slash < 0 || slash + 1 == path.size())
        return m_fs.openInput(path);

    const QByteArrayView folder(path.constData(), slash + 1);
    if (folder == QByteArrayView(m_folder)) {
        ++m_run;
    } else {
        if (m_folderFd >= 0)
            m_fs.close(m_folderFd);
        m_folderFd = -1;
        m_folder = folder.toByteArray();
        m_run = 1;
    }
    // A descriptor of the folder pays from the third path in a row on.
    if (m_folderFd < 0 && m_run == 3) {
        const int fd = m_fs.openFolder(m_folder);
        if (fd >= 0)
            m_folderFd = fd;
    }
    if (m_folderFd < 0)
        return m_fs.openInput(path);
    return m_fs.openInputIn(m_folderFd, path.sliced(slash + 1));
}

OpenedInput openInputFile(FileSystem &fs, const QByteArray &path, qint64 readSize,
                          FolderOpener *folders)
{
    OpenedInput opened;
    // An empty path names no file; a zero byte would cut the path short and name another.
    if (path.isEmpty() || path.contains('\0')) {
        opened.fault = InputFault::Missing;
        opened.systemError = ENOENT;
        return opened;
    }
    const int fd = folders ? folders->open(path) : fs.openInput(path);
    if (fd < 0) {
        const bool missing = fd == -ENOENT || fd == -ENOTDIR;
        opened.fault = missing ? InputFault::Missing : InputFault::Unreadable;
        opened.systemError = -fd;
        return opened;
    }
    FileSystem::Status info;
    if (const int rc = fs.status(fd, info); rc < 0) {
        opened.fault = InputFault::Unreadable;
        opened.systemError = -rc;
        fs.close(fd);
        return opened;
    }
    if (!info.regular) {
        opened.fault = InputFault::NotRegular;
        fs.close(fd);
        return opened;
    }
    // Read-ahead advice pays only for a file that takes more than one read; the size is a hint
    // (the file may grow), so reading still goes on to the end.
    if (info.size > readSize)
        fs.adviseSequential(fd);
    opened.fd = fd;
    return opened;
}

qint64 readFully(FileSystem &fs, int fd, unsigned char *buffer, qint64 size)
{
    qint64 filled = 0;
    while (filled < size) {
        const qint64 n = fs.read(fd, reinterpret_cast<char *>(buffer) + filled, size - filled);
        if (n == -EINTR)
            continue;
        if (n < 0)
            return n;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}
