/*
 * Carries text to a descriptor, small pieces through a buffer and large ones directly, and turns
 * error codes into exceptions. Neither close() nor the destructor flushes, so a subclass calls
 * flush() before close() or the buffered text is lost.
 */
#include "files/WriteStrategy.h"

#include "files/InOutError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

const QByteArray &WriteStrategy::temporaryPath() const
{
    static const QByteArray none;
    return none;
}

void WriteStrategy::fail(int errorCode)
{
    throwInOutError(errorCode, m_target, m_fs);
}

void WriteStrategy::writeOut(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const qint64 n = m_fs.write(fd, data, std::min<qint64>(size, BufferSize));
        if (n < 0)
            fail(int(-n));
        if (n == 0)
            fail(EIO); // no progress and no reason given
        data += n;
        size -= n;
    }
}

StreamedWrite::StreamedWrite(FileSystem &fs, const QByteArray &target, int fd)
    : WriteStrategy(fs, target), m_fd(fd), m_buffer(BufferSize, Qt::Uninitialized)
{}

StreamedWrite::~StreamedWrite()
{
    if (m_fd >= 0)
        m_fs.close(m_fd);
}

void StreamedWrite::write(const char *data, qsizetype size)
{
    if (size >= BufferSize) {
        // The smaller pieces that came earlier must reach the file first.
        flush();
        writeOut(m_fd, data, size);
        return;
    }
    if (m_used + size > BufferSize)
        flush();
    std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
}

void StreamedWrite::flush()
{
    const qsizetype used = m_used;
    // Emptied before writing, so that a flush() after a failed one does not send the same bytes
    // twice.
    m_used = 0;
    writeOut(m_fd, m_buffer.constData(), used);
}

void StreamedWrite::close()
{
    const int fd = m_fd;
    // Forgotten before the result is known, so that the destructor cannot close the same number
    // again.
    m_fd = -1;
    const int rc = m_fs.close(fd);
    if (rc < 0)
        fail(-rc);
}
