/*
 * Cuts a text file into lines out of one block, whose bytes from m_pos up to m_len are still
 * unread. atEnd() and readLine() look at the block only after available() has returned true, since
 * that call refills it through fill() and drops the LF of a CR LF. Once m_ended is set, by a read
 * of 0 bytes or by a 0x1A, fill() reads no more.
 */
#include "files/TextFileReader.h"

#include "platform/MemoryBound.h"

#include <algorithm>

int openTextForReading(const QByteArray &path, FileSystem &fs, bool awaitWriter)
{
    const int fd = awaitWriter ? fs.openAwaitingWriter(path) : fs.openForReading(path);
    if (fd < 0)
        throwInOutError(-fd, path, fs);
    FileSystem::Status status;
    if (fs.status(fd, status) == 0 && status.characterDevice && !status.terminal) {
        // Nothing owns fd yet: the throw leaves the constructor unfinished, so ~TextFileReader()
        // would not run to close it.
        fs.close(fd);
        throw CharacterDeviceRefused();
    }
    return fd;
}

TextFileReader::TextFileReader(const QByteArray &path, FileSystem &fs, bool awaitWriter)
    : m_fs(fs), m_path(path), m_block(BlockSize, Qt::Uninitialized)
{
    m_fd = openTextForReading(path, fs, awaitWriter);
}

TextFileReader::~TextFileReader()
{
    m_fs.close(m_fd);
}

bool TextFileReader::fill()
{
    if (m_ended)
        return false;
    const qint64 n = m_fs.read(m_fd, m_block.data(), BlockSize);
    if (n < 0)
        throwInOutError(int(-n), m_path, m_fs);
    m_pos = 0;
    m_len = n;
    if (n == 0)
        m_ended = true;
    return n > 0;
}

bool TextFileReader::available()
{
    for (;;) {
        if (m_pos == m_len && !fill())
            return false;
        if (!m_skipLf)
            return true;
        // The LF of a CR LF may stand in the next block.
        m_skipLf = false;
        // Go round again afterwards: the LF may have been the block's last byte, and then m_pos ==
        // m_len.
        if (m_block.at(m_pos) == '\n')
            ++m_pos;
    }
}

void TextFileReader::endAtMark()
{
    m_ended = true;
    // Drops the rest of the block, the mark included, so available() finds nothing left.
    m_len = m_pos;
}

bool TextFileReader::atEnd()
{
    if (!available())
        return true;
    if (m_block.at(m_pos) != '\x1a')
        return false;
    endAtMark();
    return true;
}

QByteArray TextFileReader::readLine()
{
    QByteArray line;
    readLine(line);
    return line;
}

void TextFileReader::readLine(QByteArray &line)
{
    line.resize(0); // keeps the capacity for the next line
    while (available()) {
        const char *begin = m_block.constData() + m_pos;
        const char *end = m_block.constData() + m_len;
        const char *stop =
            std::find_if(begin, end, [](char c) { return c == '\r' || c == '\x1a'; });
        // Checked before the append: with a limit of 10, 8 bytes held and 3 more found, 11 > 10
        // throws.
        if (m_longest >= 0 && line.size() + (stop - begin) > m_longest)
            throw ListTooLarge(m_path, m_longest);
        line.append(begin, stop - begin);
        m_pos += stop - begin;
        if (stop == end)
            continue;
        if (*stop == '\x1a') {
            endAtMark();
        } else {
            ++m_pos;
            m_skipLf = true;
        }
        break;
    }
}
