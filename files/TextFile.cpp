#include "files/TextFile.h"

#include "platform/MemoryBound.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QRandomGenerator>

#include <utility>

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

CharacterDeviceRefused::CharacterDeviceRefused() : EInOutError(EACCES, true) {}

int openTextForReading(const QByteArray &path, FileSystem &fs, bool awaitWriter)
{
    const int fd = awaitWriter ? fs.openAwaitingWriter(path) : fs.openForReading(path);
    if (fd < 0)
        throwInOutError(-fd, path, fs);
    FileSystem::Status status;
    if (fs.status(fd, status) == 0 && status.characterDevice && !status.terminal) {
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

namespace {

constexpr char NewSuffix[] = ".quorvid-new"; // a temporary with the new text
constexpr char OldSuffix[] = ".quorvid-old"; // the copy of the old text
constexpr qsizetype MaxNameLength = 255;     // of one name, on the usual file systems

// The hidden name beside target that ends in suffix: ".NAME" + suffix. A name too long for that
// keeps its start and a hash of the whole, so two long names do not share their hidden files.
QByteArray hiddenName(const QByteArray &target, const char *suffix)
{
    const QByteArray folder = folderOf(target);
    QByteArray name = target.mid(folder.size());
    // Room for the suffix and the six letters a second temporary adds to it.
    if (1 + name.size() + qsizetype(std::strlen(suffix)) + 7 > MaxNameLength) {
        quint32 hash = 2166136261u; // FNV-1a: the same name gives the same hash on every run
        for (const char c : std::as_const(name))
            hash = (hash ^ quint8(c)) * 16777619u;
        name = name.left(200) + '~' + QByteArray::number(hash, 16).rightJustified(8, '0');
    }
    return folder + '.' + name + suffix;
}

QByteArray randomLetters()
{
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray letters(6, Qt::Uninitialized);
    for (char &c : letters)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return letters;
}

// The name of the attempt-th temporary: the first the plain one, a fresh random one after that
// (a save of the same file running at the same time holds the plain one).
QByteArray temporaryName(const QByteArray &target, int attempt)
{
    const QByteArray plain = hiddenName(target, NewSuffix);
    return attempt == 0 ? plain : plain + '.' + randomLetters();
}

// A file that a save left behind and that no running save holds: the holder keeps it locked.
bool isLeftover(FileSystem &fs, const QByteArray &path)
{
    const int fd = fs.openForReading(path);
    if (fd < 0)
        return false;
    FileSystem::Status status;
    const bool leftover = fs.status(fd, status) == 0 && status.regular && fs.tryLock(fd) == 0;
    fs.close(fd);
    return leftover;
}

} // namespace

QByteArray siblingCopyPath(const QByteArray &path)
{
    return hiddenName(path, OldSuffix);
}

QByteArray unfinishedSaveCopy(const QByteArray &path, FileSystem &fs)
{
    const QByteArray copy = siblingCopyPath(fs.resolveLinks(path));
    return isLeftover(fs, copy) ? copy : QByteArray();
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
        removeLeftovers();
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
    removeLeftovers();
    const bool folderWritable = m_fs.folderWritable(folderOf(m_target)) == 0;
    if (status.links == 1 && status.ownedByUser() && folderWritable) {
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
    m_oldMode = status.mode;
    m_folderTakesCopy = folderWritable;
}

TextFileWriter::~TextFileWriter()
{
    if (m_fd >= 0)
        m_fs.close(m_fd);
    if (!m_tempPath.isEmpty())
        m_fs.remove(m_tempPath);
    // A copy that has its own name is the old text that no one could put back: it stays.
    if (m_copyFd >= 0)
        m_fs.close(m_copyFd);
    if (!m_copyTemp.isEmpty())
        m_fs.remove(m_copyTemp);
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

void TextFileWriter::removeLeftovers()
{
    // Only ever these two names, so no file of the user's can be taken for one; a folder that
    // refuses the removal keeps them.
    for (const char *suffix : {NewSuffix, OldSuffix}) {
        const QByteArray leftover = hiddenName(m_target, suffix);
        if (isLeftover(m_fs, leftover))
            m_fs.remove(leftover);
    }
}

int TextFileWriter::openTemporary(QByteArray &name)
{
    name.clear();
    // Unnamed, a temporary vanishes with the process that was writing it.
    int fd = m_fs.createUnnamed(folderOf(m_target));
    if (fd < 0 && (fd == -EOPNOTSUPP || fd == -EISDIR || fd == -EINVAL)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = temporaryName(m_target, attempt);
            fd = m_fs.createNew(candidate);
            if (fd == -EEXIST)
                continue;
            if (fd >= 0)
                name = candidate;
            break;
        }
    }
    // Held while it is written, so that a later save does not take it for a leftover.
    if (fd >= 0)
        m_fs.tryLock(fd);
    return fd;
}

void TextFileWriter::createTemporary()
{
    const int fd = openTemporary(m_tempPath);
    if (fd < 0)
        fail(-fd);
    m_fd = fd;
}

int TextFileWriter::nameUnnamed(int fd, QByteArray &name)
{
    // A link cannot replace a file, so the name is a fresh one that a rename then moves.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName(m_target, attempt);
        const int rc = m_fs.linkUnnamed(fd, candidate);
        if (rc == -EEXIST)
            continue;
        if (rc == 0)
            name = candidate;
        return rc;
    }
    return -EEXIST;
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
        const qint64 n = m_fs.write(m_fd, data, std::min<qint64>(size, BufferSize));
        if (n < 0)
            fail(int(-n));
        if (n == 0)
            fail(EIO); // no progress and no reason given
        data += n;
        size -= n;
    }
}

void TextFileWriter::syncFolder()
{
    const QByteArray folder = folderOf(m_target);
    const int folderFd = m_fs.openForReading(folder.isEmpty() ? QByteArrayLiteral(".") : folder);
    if (folderFd >= 0) {
        m_fs.sync(folderFd);
        m_fs.close(folderFd);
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
        if (m_tempPath.isEmpty()) {
            const int named = nameUnnamed(m_fd, m_tempPath);
            if (named < 0)
                fail(-named);
        }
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
    syncFolder();
}

void TextFileWriter::commitInPlace()
{
    const qint64 size = m_used;
    if (m_folderTakesCopy)
        keepOldText();
    try {
        makeRoom(size);
        m_overwritten = true;
        writeOut(m_buffer.constData(), m_tailWritten ? std::min(size, m_oldSize) : size);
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
        undoInPlace();
        throw;
    }
    // The new text is on disk: the old one is no longer needed.
    dropCopy();
}

void TextFileWriter::keepOldText()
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
    const int to = openTemporary(m_copyTemp);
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
        rc = nameUnnamed(to, m_copyTemp);
    if (rc == 0)
        rc = m_fs.rename(m_copyTemp, copy);
    if (rc < 0) {
        dropCopy();
        fail(-rc);
    }
    m_copyTemp.clear();
    m_copyPath = copy;
    // The copy's name is on disk before an old byte changes.
    const QByteArray folder = folderOf(m_target);
    const int folderFd = m_fs.openForReading(folder.isEmpty() ? QByteArrayLiteral(".") : folder);
    rc = folderFd < 0 ? folderFd : m_fs.sync(folderFd);
    if (folderFd >= 0)
        m_fs.close(folderFd);
    if (rc < 0) {
        dropCopy();
        fail(-rc);
    }
}

int TextFileWriter::copyOldText(int from, int to, qint64 &copied)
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

void TextFileWriter::makeRoom(qint64 size)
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

void TextFileWriter::undoInPlace()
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

bool TextFileWriter::putOldTextBack()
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

void TextFileWriter::dropCopy()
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
        syncFolder();
    }
}

void TextFileWriter::fail(int errorCode)
{
    throwInOutError(errorCode, m_target, m_fs);
}
