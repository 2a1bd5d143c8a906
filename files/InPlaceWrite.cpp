#include "files/InPlaceWrite.h"

#include "files/SideFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

InPlaceWrite::InPlaceWrite(FileSystem &fs, const QByteArray &target, int fd,
                           const FileSystem::Status &status, bool folderTakesCopy)
    : WriteStrategy(fs, target), m_fd(fd), m_buffer(BufferSize, Qt::Uninitialized),
      m_oldSize(status.size), m_oldMode(status.mode), m_folderTakesCopy(folderTakesCopy)
{}

InPlaceWrite::~InPlaceWrite()
{
    if (m_fd >= 0)
        m_fs.close(m_fd);
    // A copy that has its own name is the old text that no one could put back: it stays.
    if (m_copyFd >= 0)
        m_fs.close(m_copyFd);
    if (!m_copyTemp.isEmpty())
        m_fs.remove(m_copyTemp);
}

void InPlaceWrite::write(const char *data, qsizetype size)
{
    // The old bytes are not touched before the whole size is known and reserved.
    if (m_used + size > m_buffer.size())
        m_buffer.resize(std::max(m_used + size, 2 * m_buffer.size()));
    std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
}

void InPlaceWrite::commit()
{
    const qint64 size = m_used;
    if (m_folderTakesCopy)
        keepOldText();
    try {
        makeRoom(size);
        m_overwritten = true;
        writeOut(m_fd, m_buffer.constData(), m_tailWritten ? std::min(size, m_oldSize) : size);
        int rc = m_fs.truncate(m_fd, size);
        if (rc < 0)
            fail(-rc);
        rc = m_fs.sync(m_fd);
        if (rc < 0)
            fail(-rc);
        const int fd = m_fd;
        m_fd = -1;
        rc = m_fs.close(fd);
        if (rc < 0)
            fail(-rc);
    } catch (...) {
        undo();
        throw;
    }
    // The new text is on disk: the old one is no longer needed.
    dropCopy();
}

void InPlaceWrite::keepOldText()
{
    const QByteArray copy = siblingCopyPath(m_target);
    // A copy that a running save holds (leftovers are gone by now): two rewrites of one file at
    // once would mix their texts.
    const int held = m_fs.openForReading(copy);
    if (held >= 0) {
        m_fs.close(held);
        fail(EBUSY);
    }
    const int from = m_fs.openForReading(m_target);
    if (from == -EACCES || from == -EPERM)
        return; // a file the user may write but not read: nothing to copy it from
    if (from < 0)
        fail(-from);
    const int to = SideFiles::openTemporary(m_fs, m_target, m_copyTemp);
    if (to < 0) {
        m_fs.close(from);
        if (to == -EACCES || to == -EPERM || to == -EROFS)
            return; // the folder cannot take the copy
        fail(-to);
    }
    m_copyFd = to;
    qint64 copied = 0;
    int rc = copyOldText(from, to, copied);
    // The old text as it stands now is what a failure puts back.
    m_oldSize = copied;
    m_fs.close(from);
    // The old text is no more readable to others in the copy than it was in the file, and
    // stays readable to the user, who may have to put it back.
    if (rc == 0)
        m_fs.setMode(to, (m_oldMode & 0666) | 0600);
    if (rc == 0)
        rc = m_fs.sync(to);
    if (rc == 0 && m_copyTemp.isEmpty())
        rc = SideFiles::nameUnnamed(m_fs, m_target, to, m_copyTemp);
    if (rc == 0)
        rc = m_fs.rename(m_copyTemp, copy);
    if (rc < 0) {
        dropCopy();
        fail(-rc);
    }
    m_copyTemp.clear();
    m_copyPath = copy;
    // The copy's name is on disk before an old byte changes.
    rc = SideFiles::syncFolderOf(m_fs, m_target);
    if (rc < 0) {
        dropCopy();
        fail(-rc);
    }
}

int InPlaceWrite::copyOldText(int from, int to, qint64 &copied)
{
    QByteArray block(BufferSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = m_fs.read(from, block.data(), BufferSize);
        if (n <= 0)
            return int(n);
        for (qint64 done = 0; done < n;) {
            const qint64 written = m_fs.write(to, block.constData() + done, n - done);
            if (written < 0)
                return int(written);
            if (written == 0)
                return -EIO;
            done += written;
        }
        copied += n;
    }
}

void InPlaceWrite::makeRoom(qint64 size)
{
    if (size == 0)
        return;
    // A full disk or a size limit shows here, while the old bytes are still whole.
    const int rc = m_fs.allocate(m_fd, size);
    if (rc == 0)
        return;
    if (rc != -EOPNOTSUPP)
        fail(-rc);
    // The file system cannot reserve: the bytes past the old end are written first, which makes
    // the room as surely.
    for (qint64 offset = m_oldSize; offset < size;) {
        const qint64 n = m_fs.writeAt(m_fd, m_buffer.constData() + offset,
                                      std::min<qint64>(size - offset, BufferSize), offset);
        if (n < 0)
            fail(int(-n));
        if (n == 0)
            fail(EIO);
        offset += n;
    }
    m_tailWritten = size > m_oldSize;
}

void InPlaceWrite::undo()
{
    if (m_overwritten && !m_copyPath.isEmpty()) {
        if (putOldTextBack())
            dropCopy();
        else
            m_copyPath.clear(); // the copy stays for the user; the next Load says where it is
    } else if (!m_overwritten) {
        // Only the room made past the old end, if any, is to be given back.
        if (m_fd >= 0)
            m_fs.truncate(m_fd, m_oldSize);
        dropCopy();
    }
    if (m_copyFd >= 0) {
        m_fs.close(m_copyFd);
        m_copyFd = -1;
    }
}

bool InPlaceWrite::putOldTextBack()
{
    const int from = m_fs.openForReading(m_copyPath);
    if (from < 0)
        return false;
    const int fd = m_fd >= 0 ? m_fd : m_fs.openExistingForWriting(m_target);
    bool whole = fd >= 0;
    QByteArray block(BufferSize, Qt::Uninitialized);
    for (qint64 offset = 0; whole;) {
        const qint64 n = m_fs.read(from, block.data(), BufferSize);
        if (n <= 0) {
            whole = n == 0 && offset == m_oldSize;
            break;
        }
        for (qint64 done = 0; whole && done < n;) {
            const qint64 written = m_fs.writeAt(fd, block.constData() + done, n - done, offset);
            whole = written > 0;
            done += written;
            offset += written;
        }
    }
    whole = whole && m_fs.truncate(fd, m_oldSize) == 0 && m_fs.sync(fd) == 0;
    m_fs.close(from);
    if (fd >= 0 && fd != m_fd)
        whole = m_fs.close(fd) == 0 && whole;
    return whole;
}

void InPlaceWrite::dropCopy()
{
    if (m_copyFd >= 0) {
        m_fs.close(m_copyFd);
        m_copyFd = -1;
    }
    if (!m_copyTemp.isEmpty()) {
        m_fs.remove(m_copyTemp);
        m_copyTemp.clear();
    }
    if (!m_copyPath.isEmpty()) {
        // Not reported: the list itself is whole, and the next save removes a copy left here.
        m_fs.remove(m_copyPath);
        m_copyPath.clear();
        SideFiles::syncFolderOf(m_fs, m_target);
    }
}
