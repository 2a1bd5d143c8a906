#include "files/TextFile.h"

#include "files/Paths.h"
#include "files/SystemError.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

EInOutError::EInOutError(int errorCode, bool folderExists)
    : Exception(messageFor(errorCode, folderExists)), m_errorCode(errorCode)
{}

QString EInOutError::messageFor(int errorCode, bool folderExists)
{
    switch (errorCode) {
    case ENOENT:
        return folderExists ? QStringLiteral("File not found") : QStringLiteral("Invalid filename");
    case ENOTDIR:
        return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // Windows says so for a folder where a file is expected
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(shownErrorNumber(errorCode));
    }
}

void throwInOutError(int errorCode, const QByteArray &path, FileSystem &fs)
{
    // Only ENOENT needs to know whether the folder is there.
    const bool folderExists = errorCode == ENOENT && fs.isFolder(folderOf(path));
    throw EInOutError(errorCode, folderExists);
}

TextFileReader::TextFileReader(const QByteArray &path, FileSystem &fs)
    : m_fs(fs), m_path(path), m_block(BlockSize, Qt::Uninitialized)
{
    const int fd = m_fs.openForReading(path);
    if (fd < 0)
        throwInOutError(-fd, path, m_fs);
    m_fd = fd;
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
        if (m_block.at(m_pos) == '\n')
            ++m_pos;
    }
}

void TextFileReader::endAtMark()
{
    m_ended = true;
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

TextFileWriter::TextFileWriter(const QByteArray &path, FileSystem &fs)
    : m_fs(fs), m_target(path), m_buffer(BufferSize, Qt::Uninitialized)
{
    if (path.isEmpty())
        fail(ENOENT);
    // Replacing a link would cut it; the text belongs where the link points.
    m_target = m_fs.resolveLinks(path);

    // Opening the existing file for writing (without emptying it) asks the same questions as
    // emptying it would: read-only file, folder in its place, and so on.
    const int fd = m_fs.openExistingForWriting(m_target);
    if (fd == -ENOENT) {
        createTemporary();
        return;
    }
    if (fd < 0)
        fail(-fd);

    FileSystem::Status status;
    const int rc = m_fs.status(fd, status);
    if (rc < 0) {
        m_fs.close(fd);
        fail(-rc);
    }
    if (!status.regular) {
        // A device or FIFO cannot be replaced by renaming; it takes the text as it comes.
        m_way = Direct;
        m_fd = fd;
        return;
    }
    if (status.links == 1 && status.ownedByUser && m_fs.folderWritable(folderOf(m_target)) == 0) {
        try {
            createTemporary();
        } catch (...) {
            m_fs.close(fd);
            throw;
        }
        if (replaceKeepsAllBut(status)) {
            m_fs.close(fd);
            return;
        }
        dropTemporary();
    }
    m_way = InPlace;
    m_fd = fd;
    m_oldSize = status.size;
}

TextFileWriter::~TextFileWriter()
{
    if (m_fd >= 0)
        m_fs.close(m_fd);
    if (!m_tempPath.isEmpty())
        m_fs.remove(m_tempPath);
}

bool TextFileWriter::replaceKeepsAllBut(const FileSystem::Status &target)
{
    // A new file takes the user's group (or the folder's); the target's must stay.
    FileSystem::Status made;
    if (m_fs.status(m_fd, made) < 0)
        return false;
    if (made.group != target.group && m_fs.setGroup(m_fd, target.group) < 0)
        return false;
    // Best effort: a file system without permission bits still takes the text.
    m_fs.setMode(m_fd, target.mode);
    return true;
}

void TextFileWriter::createTemporary()
{
    // Unnamed, a temporary vanishes with the process that was writing it.
    const int fd = m_fs.createUnnamed(folderOf(m_target));
    if (fd >= 0) {
        m_fd = fd;
        return;
    }
    if (fd != -EOPNOTSUPP && fd != -EISDIR && fd != -EINVAL)
        fail(-fd);
    createNamedTemporary();
}

QByteArray TextFileWriter::temporaryName() const
{
    const QByteArray folder = folderOf(m_target);
    // Leave room for the prefix and suffix within the usual 255-byte name limit.
    const QByteArray name = m_target.mid(folder.size()).left(200);
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray candidate = folder + '.' + name + '.';
    for (int i = 0; i < 6; ++i)
        candidate += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return candidate;
}

void TextFileWriter::createNamedTemporary()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName();
        const int fd = m_fs.createNew(candidate);
        if (fd == -EEXIST)
            continue;
        if (fd < 0)
            fail(-fd);
        m_fd = fd;
        m_tempPath = candidate;
        return;
    }
    fail(EEXIST);
}

void TextFileWriter::nameTemporary()
{
    // A link cannot replace the target, so the name is a fresh one that the rename then moves.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName();
        const int rc = m_fs.linkUnnamed(m_fd, candidate);
        if (rc == -EEXIST)
            continue;
        if (rc < 0)
            fail(-rc);
        m_tempPath = candidate;
        return;
    }
    fail(EEXIST);
}

void TextFileWriter::dropTemporary()
{
    m_fs.close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        m_fs.remove(m_tempPath);
    m_tempPath.clear();
}

void TextFileWriter::write(const char *data, qsizetype size)
{
    if (m_way == InPlace) {
        // The old bytes are not touched before the whole size is known and reserved.
        if (m_used + size > m_buffer.size())
            m_buffer.resize(std::max(m_used + size, 2 * m_buffer.size()));
        std::memcpy(m_buffer.data() + m_used, data, size_t(size));
        m_used += size;
        return;
    }
    if (size >= BufferSize) {
        flush();
        writeOut(data, size);
        return;
    }
    if (m_used + size > BufferSize)
        flush();
    std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
}

void TextFileWriter::flush()
{
    const qsizetype used = m_used;
    m_used = 0;
    writeOut(m_buffer.constData(), used);
}

void TextFileWriter::writeOut(const char *data, qsizetype size)
{
    while (size > 0) {
        const qint64 n = m_fs.write(m_fd, data, size);
        if (n < 0)
            fail(int(-n));
        if (n == 0)
            fail(EIO); // no progress and no reason given
        data += n;
        size -= n;
    }
}

void TextFileWriter::commit()
{
    if (m_way == InPlace) {
        commitInPlace();
        return;
    }
    flush();
    if (m_way == Replace) {
        const int rc = m_fs.sync(m_fd);
        if (rc < 0)
            fail(-rc);
        if (m_tempPath.isEmpty())
            nameTemporary();
    }
    const int fd = m_fd;
    m_fd = -1; // closed even when close reports a failure
    int rc = m_fs.close(fd);
    if (rc < 0)
        fail(-rc);
    if (m_way == Direct)
        return;

    rc = m_fs.rename(m_tempPath, m_target);
    if (rc < 0)
        fail(-rc);
    m_tempPath.clear();

    // Make the rename itself durable. The new text stands already, so a failure here is not
    // reported.
    const QByteArray folder = folderOf(m_target);
    const int folderFd = m_fs.openForReading(folder.isEmpty() ? QByteArrayLiteral(".") : folder);
    if (folderFd >= 0) {
        m_fs.sync(folderFd);
        m_fs.close(folderFd);
    }
}

void TextFileWriter::commitInPlace()
{
    const qint64 size = m_used;
    if (size > 0) {
        // A full disk or a size limit shows here, while the old bytes are still whole. Where
        // the file system cannot reserve, the writes go ahead unreserved.
        const int rc = m_fs.allocate(m_fd, size);
        if (rc < 0 && rc != -EOPNOTSUPP) {
            m_fs.truncate(m_fd, m_oldSize); // a reservation that failed midway may have grown it
            fail(-rc);
        }
    }
    flush();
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
}

void TextFileWriter::fail(int errorCode)
{
    throwInOutError(errorCode, m_target, m_fs);
}
