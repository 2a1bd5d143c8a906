#include "files/ReplaceWrite.h"

#include "files/SideFiles.h"

ReplaceWrite::ReplaceWrite(FileSystem &fs, const QByteArray &target, unsigned mode)
    : StreamedWrite(fs, target, -1)
{
    const int fd = SideFiles::createTemporary(m_fs, m_target, mode, m_tempPath);
    if (fd < 0)
        fail(-fd);
    m_fd = fd;
}

ReplaceWrite::~ReplaceWrite()
{
    if (m_fd >= 0) {
        m_fs.close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty())
        m_fs.remove(m_tempPath);
}

bool ReplaceWrite::takeOver(const FileSystem::Status &target)
{
    // A new file takes the user's group (or the folder's); the target's must stay. Until it has
    // that group, the temporary is the user's alone.
    FileSystem::Status made;
    if (m_fs.status(m_fd, made) < 0)
        return false;
    if (made.group != target.group && m_fs.setGroup(m_fd, target.group) < 0)
        return false;
    // Best effort: a file system without permission bits still takes the text.
    m_fs.setMode(m_fd, target.mode);
    return true;
}

void ReplaceWrite::commit()
{
    flush();
    int rc = m_fs.sync(m_fd);
    if (rc < 0)
        fail(-rc);
    if (m_tempPath.isEmpty()) {
        const int named =
            SideFiles::giveName(m_fs, m_target, SideFiles::Kind::Temporary, m_fd, m_tempPath);
        if (named < 0)
            fail(-named);
    }
    close();

    rc = m_fs.rename(m_tempPath, m_target);
    if (rc < 0)
        fail(-rc);
    m_tempPath.clear();

    // Make the rename itself durable. The new text stands already, so a failure here is not
    // reported.
    SideFiles::syncFolderOf(m_fs, m_target);
}
