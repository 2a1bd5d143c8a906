#include "files/InPlaceWrite.h"

#include "files/InOutError.h"
#include "files/SideFiles.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// makeCopy's answer when the folder does not let the user add the copy.
constexpr int FolderRefuses = 1;

} // namespace

InPlaceWrite::InPlaceWrite(FileSystem &fs, const QByteArray &target, int fd,
                           const FileSystem::Status &status, bool folderTakesCopy)
    : WriteStrategy(fs, target), m_fd(fd), m_buffer(BufferSize, Qt::Uninitialized),
      m_oldSize(status.size), m_oldMode(status.mode), m_oldGroup(status.group),
      m_folderTakesCopy(folderTakesCopy)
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
    // Two rewrites of one file at once would mix their texts: a rewrite holds the file's lock.
    // A file system without locks rewrites all the same.
    if (m_fs.tryLock(m_fd) == -EWOULDBLOCK)
        fail(EBUSY);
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
    } catch (const EInOutError &e) {
        if (!undo())
            throw SaveNotUndone(e.ErrorCode(), m_fs.isFolder(folderOf(m_target)), m_copyPath);
        throw;
    } catch (...) {
        undo();
        throw;
    }
    // The new text is on disk: the old one is no longer needed.
    dropCopy();
}

void InPlaceWrite::keepOldText()
{
    const int from = m_fs.openForReading(m_target);
    if (from == -EACCES || from == -EPERM)
        return; // a file the user may write but not read: nothing to keep it from
    if (from < 0)
        fail(-from);
    int rc = m_folderTakesCopy ? makeCopy(from) : FolderRefuses;
    if (rc == FolderRefuses) {
        try {
            readOldText(from);
            rc = 0;
        } catch (...) {
            m_fs.close(from);
            throw;
        }
    }
    m_fs.close(from);
    if (rc < 0)
        fail(-rc);
}

int InPlaceWrite::makeCopy(int from)
{
    const int to = SideFiles::createTemporary(m_fs, m_target, 0600, m_copyTemp);
    if (to == -EACCES || to == -EPERM || to == -EROFS)
        return FolderRefuses;
    if (to < 0)
        return to;
    m_copyFd = to;
    // With the file's group, the copy takes the file's mode, so that it is no more readable to
    // others than the file, and stays readable to the user, who may have to put it back. Where
    // the group cannot be given, it stays the user's alone.
    FileSystem::Status made;
    if (m_fs.status(to, made) == 0 &&
        (made.group == m_oldGroup || m_fs.setGroup(to, m_oldGroup) == 0))
        m_fs.setMode(to, (m_oldMode & 0666) | 0600);
    qint64 copied = 0;
    int rc = copyOldText(from, to, copied);
    // The old text as it stands now is what a failure puts back.
    m_oldSize = copied;
    if (rc == 0)
        rc = m_fs.sync(to);
    if (rc == 0)
        rc = SideFiles::giveName(m_fs, m_target, SideFiles::Kind::Copy, to, m_copyTemp);
    if (rc == 0) {
        m_copyPath = std::exchange(m_copyTemp, QByteArray());
        // The copy's name is on disk before an old byte changes.
        rc = SideFiles::syncFolderOf(m_fs, m_target);
    }
    if (rc < 0) {
        dropCopy();
        return rc;
    }
    m_oldTextKept = true;
    return 0;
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

void InPlaceWrite::readOldText(int from)
{
    m_oldText.resize(m_oldSize + BufferSize);
    qint64 size = 0;
    for (;;) {
        if (size + BufferSize > m_oldText.size())
            m_oldText.resize(2 * m_oldText.size());
        const qint64 n = m_fs.read(from, m_oldText.data() + size, BufferSize);
        if (n < 0)
            fail(int(-n));
        if (n == 0)
            break;
        size += n;
    }
    m_oldText.resize(size);
    m_oldSize = size;
    m_oldTextKept = true;
}

void InPlaceWrite::makeRoom(qint64 size)
{
    if (size == 0)
        return;
    m_grown = size > m_oldSize;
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

bool InPlaceWrite::undo()
{
    bool whole;
    if (!m_overwritten) {
        // Only the room made past the old end, if any, is to be given back.
        whole = !m_grown || (m_fd >= 0 && m_fs.truncate(m_fd, m_oldSize) == 0);
    } else {
        whole = putOldTextBack();
    }
    if (whole) {
        dropCopy();
    } else if (m_copyFd >= 0) {
        // The copy stays for the user, under its name.
        m_fs.close(m_copyFd);
        m_copyFd = -1;
    }
    return whole;
}

bool InPlaceWrite::putOldTextBack()
{
    if (!m_oldTextKept)
        return false;
    const int fd = m_fd >= 0 ? m_fd : m_fs.openExistingForWriting(m_target);
    if (fd < 0)
        return false;
    bool whole = writeBack(fd) && m_fs.truncate(fd, m_oldSize) == 0 && m_fs.sync(fd) == 0;
    if (fd != m_fd)
        whole = m_fs.close(fd) == 0 && whole;
    return whole;
}

bool InPlaceWrite::writeBack(int to)
{
    const auto writeAll = [&](const char *data, qint64 size, qint64 offset) {
        for (qint64 done = 0; done < size;) {
            const qint64 n = m_fs.writeAt(to, data + done, size - done, offset + done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    };
    if (m_copyPath.isEmpty())
        return writeAll(m_oldText.constData(), m_oldText.size(), 0);

    // From the copy this save made, the very file: not another put in its place by then. Only a
    // rename could have put one there, which never crosses a volume, so the node tells them
    // apart (Wine gives no volume for a file created in the same run).
    const int from = SideFiles::openOurs(m_fs, m_copyPath);
    if (from < 0)
        return false;
    FileSystem::Status opened, made;
    bool whole = m_fs.status(from, opened) == 0 && m_fs.status(m_copyFd, made) == 0 &&
                 opened.node == made.node;
    QByteArray block(BufferSize, Qt::Uninitialized);
    for (qint64 offset = 0; whole;) {
        const qint64 n = m_fs.read(from, block.data(), BufferSize);
        if (n <= 0) {
            whole = n == 0 && offset == m_oldSize;
            break;
        }
        whole = writeAll(block.constData(), n, offset);
        offset += n;
    }
    m_fs.close(from);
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
        // Not reported: the list itself is whole. A copy that stays is named by the next Load,
        // which the user may then delete.
        m_fs.remove(m_copyPath);
        m_copyPath.clear();
        SideFiles::syncFolderOf(m_fs, m_target);
    }
}
