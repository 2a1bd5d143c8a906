#include "files/SideFiles.h"

#include "platform/Paths.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>

namespace SideFiles {

namespace {

constexpr qsizetype MaxNameLength = 255; // of one name, on the usual file systems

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

} // namespace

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

void removeLeftovers(FileSystem &fs, const QByteArray &target)
{
    // Only ever these two names, so no file of the user's can be taken for one; a folder that
    // refuses the removal keeps them.
    for (const char *suffix : {NewSuffix, OldSuffix}) {
        const QByteArray leftover = hiddenName(target, suffix);
        if (isLeftover(fs, leftover))
            fs.remove(leftover);
    }
}

int openTemporary(FileSystem &fs, const QByteArray &target, QByteArray &name)
{
    name.clear();
    // Unnamed, a temporary vanishes with the process that was writing it.
    int fd = fs.createUnnamed(folderOf(target));
    if (fd < 0 && (fd == -EOPNOTSUPP || fd == -EISDIR || fd == -EINVAL)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = temporaryName(target, attempt);
            fd = fs.createNew(candidate);
            if (fd == -EEXIST)
                continue;
            if (fd >= 0)
                name = candidate;
            break;
        }
    }
    // Held while it is written, so that a later save does not take it for a leftover.
    if (fd >= 0)
        fs.tryLock(fd);
    return fd;
}

int nameUnnamed(FileSystem &fs, const QByteArray &target, int fd, QByteArray &name)
{
    // A link cannot replace a file, so the name is a fresh one that a rename then moves.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName(target, attempt);
        const int rc = fs.linkUnnamed(fd, candidate);
        if (rc == -EEXIST)
            continue;
        if (rc == 0)
            name = candidate;
        return rc;
    }
    return -EEXIST;
}

int syncFolderOf(FileSystem &fs, const QByteArray &target)
{
    const QByteArray folder = folderOf(target);
    const int folderFd = fs.openForReading(folder.isEmpty() ? QByteArrayLiteral(".") : folder);
    if (folderFd < 0)
        return folderFd;
    const int rc = fs.sync(folderFd);
    fs.close(folderFd);
    return rc;
}

} // namespace SideFiles

QByteArray siblingCopyPath(const QByteArray &path)
{
    return SideFiles::hiddenName(path, SideFiles::OldSuffix);
}

QByteArray unfinishedSaveCopy(const QByteArray &path, FileSystem &fs)
{
    const QByteArray copy = siblingCopyPath(fs.resolveLinks(path));
    return SideFiles::isLeftover(fs, copy) ? copy : QByteArray();
}
