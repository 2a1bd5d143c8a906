#include "files/SideFiles.h"

#include "platform/Paths.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace SideFiles {

namespace {

constexpr char NewSuffix[] = ".quorvid-new";
constexpr char OldSuffix[] = ".quorvid-old";
constexpr qsizetype MaxNameLength = 255; // of one name, on the usual file systems
constexpr qsizetype RandomLength = 12;   // 71 bits from the system's random source
constexpr qsizetype OldRandomLength = 6; // what older versions added to a second temporary
constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

const char *suffixOf(Kind kind)
{
    return kind == Kind::Temporary ? NewSuffix : OldSuffix;
}

QByteArray randomPart()
{
    QByteArray letters(RandomLength, Qt::Uninitialized);
    for (char &c : letters)
        c = Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
    return letters;
}

// A fresh name of kind beside target.
QByteArray freshName(const QByteArray &target, Kind kind)
{
    return namePrefix(target, kind) + '.' + randomPart();
}

// Tries up to a hundred fresh names; a name that is taken (EEXIST) is passed over.
template <typename Attempt>
int withFreshName(const QByteArray &target, Kind kind, QByteArray &name, Attempt attempt)
{
    for (int i = 0; i < 100; ++i) {
        const QByteArray candidate = freshName(target, kind);
        const int rc = attempt(candidate);
        if (rc == -EEXIST)
            continue;
        if (rc >= 0)
            name = candidate;
        return rc;
    }
    return -EEXIST;
}

bool trusted(const FileSystem::Status &status, std::optional<unsigned> alsoOwner)
{
    return status.regular && status.links == 1 &&
           (status.ownedByUser() || (alsoOwner && status.owner == *alsoOwner));
}

} // namespace

QByteArray namePrefix(const QByteArray &target, Kind kind)
{
    const char *suffix = suffixOf(kind);
    const QByteArray folder = folderOf(target);
    QByteArray name = target.mid(folder.size());
    // Room for the suffix, a dot and the unpredictable part.
    if (1 + name.size() + qsizetype(std::strlen(suffix)) + 1 + RandomLength > MaxNameLength) {
        quint32 hash = 2166136261u; // FNV-1a: the same name gives the same hash on every run
        for (const char c : std::as_const(name))
            hash = (hash ^ quint8(c)) * 16777619u;
        name = name.left(200) + '~' + QByteArray::number(hash, 16).rightJustified(8, '0');
    }
    return folder + '.' + name + suffix;
}

bool isNameOf(const QByteArray &name, const QByteArray &barePrefix)
{
    if (!name.startsWith(barePrefix))
        return false;
    const QByteArrayView rest = QByteArrayView(name).sliced(barePrefix.size());
    if (rest.isEmpty())
        return true;
    if (rest.front() != '.' ||
        (rest.size() != 1 + RandomLength && rest.size() != 1 + OldRandomLength))
        return false;
    return std::all_of(rest.begin() + 1, rest.end(), [](char c) {
        return std::memchr(Letters, c, sizeof Letters - 1) != nullptr;
    });
}

bool isSideFileName(const QByteArray &target, const QByteArray &name)
{
    const qsizetype folder = folderOf(target).size();
    for (const Kind kind : {Kind::Temporary, Kind::Copy}) {
        if (isNameOf(name, namePrefix(target, kind).mid(folder)))
            return true;
    }
    return false;
}

int createTemporary(FileSystem &fs, const QByteArray &target, unsigned mode, QByteArray &name)
{
    name.clear();
    // Unnamed, a temporary vanishes with the process that was writing it.
    int fd = fs.createUnnamed(folderOf(target), mode);
    if (fd < 0 && (fd == -EOPNOTSUPP || fd == -EISDIR || fd == -EINVAL))
        fd = withFreshName(target, Kind::Temporary, name, [&](const QByteArray &candidate) {
            return fs.createNew(candidate, mode);
        });
    if (fd >= 0)
        fs.tryLock(fd);
    return fd;
}

int giveName(FileSystem &fs, const QByteArray &target, Kind kind, int fd, QByteArray &name)
{
    if (name.isEmpty()) {
        // A link cannot replace a file, so the name is a fresh one, which a rename then moves
        // where it must be.
        return withFreshName(target, kind, name, [&](const QByteArray &candidate) {
            return fs.linkUnnamed(fd, candidate);
        });
    }
    if (kind == Kind::Temporary)
        return 0;
    // Nobody can have taken a fresh name, so the rename replaces nothing.
    const QByteArray to = freshName(target, kind);
    const int rc = fs.rename(name, to);
    if (rc == 0)
        name = to;
    return rc;
}

int openOurs(FileSystem &fs, const QByteArray &path, std::optional<unsigned> alsoOwner)
{
    const int fd = fs.openNoLink(path);
    if (fd < 0)
        return fd;
    FileSystem::Status status;
    const int rc = fs.status(fd, status);
    if (rc < 0 || !trusted(status, alsoOwner)) {
        fs.close(fd);
        return rc < 0 ? rc : -EPERM;
    }
    return fd;
}

QByteArrayList leftovers(FileSystem &fs, const QByteArray &target, Kind kind,
                         std::optional<unsigned> alsoOwner)
{
    QByteArrayList found;
    const QByteArray folder = folderOf(target);
    const QByteArray barePrefix = namePrefix(target, kind).mid(folder.size());
    std::vector<FileSystem::FolderEntry> entries;
    if (fs.listFolder(folder, entries, FileSystem::EntryDetail::NamesOnly) < 0)
        return found;
    for (const FileSystem::FolderEntry &entry : entries) {
        if (!isNameOf(entry.name, barePrefix))
            continue;
        const QByteArray path = folder + entry.name;
        const int fd = openOurs(fs, path, alsoOwner);
        if (fd < 0)
            continue;
        // A running save holds its side files locked.
        if (fs.tryLock(fd) == 0)
            found << path;
        fs.close(fd);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void removeLeftoverTemporaries(FileSystem &fs, const QByteArray &target)
{
    // A folder that refuses the removal keeps them; they harm nothing.
    for (const QByteArray &temporary : leftovers(fs, target, Kind::Temporary))
        fs.remove(temporary);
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

QByteArrayList unfinishedSaveCopies(const QByteArray &path, FileSystem &fs)
{
    const QByteArray target = fs.resolveLinks(path);
    // The list's owner may have left a copy of it too (the list of a group, saved by another of
    // its users, is in place).
    FileSystem::Status list;
    std::optional<unsigned> owner;
    if (fs.pathStatus(target, list) == 0)
        owner = list.owner;
    return SideFiles::leftovers(fs, target, SideFiles::Kind::Copy, owner);
}
