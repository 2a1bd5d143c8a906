/*
 * Implements the file operations on raw path bytes with POSIX and Linux calls, reporting a failure
 * as a negative errno. Most methods pass one call's result through resultOf, and the status
 * methods and the folder listing share fill to translate a stat. An unnamed file is made by
 * createUnnamed, written through its descriptor and then given its name by linkUnnamed; if it is
 * closed before that, its contents are gone.
 */
#include "platform/FileSystem.h"

#include "platform/Paths.h"
#include "platform/PosixIo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The file system through POSIX calls; EINTR is retried. It keeps no state, so one serves every
// thread.

namespace {

// Reads errno, so no other call may come between the failing one and this.
int resultOf(int rc)
{
    return rc < 0 ? -errno : rc;
}

// An empty path would fail with ENOENT, hence the ".". The pointer may belong to folder and is
// good only while that lives unchanged.
const char *folderPath(const QByteArray &folder)
{
    return folder.isEmpty() ? "." : folder.constData();
}

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOCTTY: a terminal never
// becomes ours.
constexpr int InputFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// Leaves terminal and symbolicLink as they were: a stat alone cannot tell the first, and
// listFolder sets the second itself.
void fill(FileSystem::Status &status, const struct stat &st)
{
    status.regular = S_ISREG(st.st_mode);
    status.folder = S_ISDIR(st.st_mode);
    status.characterDevice = S_ISCHR(st.st_mode);
    // Drops the file type but keeps the set-ID and sticky bits: 0100644 becomes 0644.
    status.mode = st.st_mode & 07777;
    status.size = st.st_size;
    status.links = unsigned(st.st_nlink);
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.device = quint64(st.st_dev);
    status.node = quint64(st.st_ino);
}

} // namespace

bool FileSystem::Status::ownedByUser() const
{
    return owner == ::geteuid();
}

FileSystem &systemFileSystem()
{
    static NativeFileSystem fs;
    return fs;
}

int NativeFileSystem::openInput(const QByteArray &path)
{
    return openNonBlocking(path.constData(), InputFlags);
}

int NativeFileSystem::openFolder(const QByteArray &folder)
{
    // An O_PATH descriptor serves only as a starting point for lookups and cannot be read, so the
    // folder needs no read permission. O_DIRECTORY refuses anything but a folder.
    return openAt(AT_FDCWD, folder.constData(), O_PATH | O_DIRECTORY);
}

int NativeFileSystem::openInputIn(int folderFd, const QByteArray &name)
{
    return openAt(folderFd, name.constData(), InputFlags);
}

void NativeFileSystem::adviseSequential(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int NativeFileSystem::pathStatus(const QByteArray &path, Status &status)
{
    struct stat st;
    if (::stat(path.constData(), &st) < 0)
        return -errno;
    fill(status, st);
    return 0;
}

int NativeFileSystem::makeFolders(const QByteArray &folder)
{
    // Each folder on the way, from the top; one that is there already is fine.
    for (qsizetype slash = folder.indexOf('/', 1); ; slash = folder.indexOf('/', slash + 1)) {
        // For "/a/b" the parts are "/a" and then "/a/b"; the search starts at index 1 so that the
        // root's slash yields no empty part.
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0777) < 0 && errno != EEXIST)
            return -errno;
        if (slash < 0)
            break;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the result is checked
    // once more.
    return isFolder(folder) ? 0 : -ENOTDIR;
}

int NativeFileSystem::listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                                EntryDetail detail)
{
    entries.clear();
    DIR *dir = ::opendir(folderPath(folder));
    if (!dir)
        return -errno;
    // readdir returns null both at the end and on an error; only an errno cleared before each call
    // tells them apart.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry &added = entries.emplace_back();
        added.name = name;
        if (detail != EntryDetail::NamesOnly) {
            const int flags = detail == EntryDetail::WithOwnStatus ? AT_SYMLINK_NOFOLLOW : 0;
            struct stat st;
            // Looked up relative to the open folder, so no full path is built. A failure, such as
            // ENOENT for a dangling link that is followed, marks this entry alone and the listing
            // goes on.
            if (::fstatat(::dirfd(dir), entry->d_name, &st, flags) == 0) {
                fill(added.status, st);
                added.status.symbolicLink = S_ISLNK(st.st_mode);
            } else {
                added.statusError = errno;
            }
        }
        errno = 0;
    }
    // Saved before closedir can overwrite it. After an error, entries still holds the names read
    // so far.
    const int error = errno;
    ::closedir(dir);
    return -error;
}

int NativeFileSystem::openForReading(const QByteArray &path)
{
    return openWithoutWaiting(path.constData(), O_RDONLY);
}

int NativeFileSystem::openAwaitingWriter(const QByteArray &path)
{
    return openWaiting(path.constData(), O_RDONLY);
}

int NativeFileSystem::openExistingForWriting(const QByteArray &path)
{
    return openWithoutWaiting(path.constData(), O_WRONLY);
}

int NativeFileSystem::createNew(const QByteArray &path, unsigned mode)
{
    // With O_EXCL even a dangling symbolic link counts as an existing name, so nothing is created
    // through it.
    return openWithoutWaiting(path.constData(), O_WRONLY | O_CREAT | O_EXCL, mode_t(mode));
}

int NativeFileSystem::createUnnamed(const QByteArray &folder, unsigned mode)
{
    return openWithoutWaiting(folderPath(folder), O_WRONLY | O_TMPFILE, mode_t(mode));
}

int NativeFileSystem::openNoLink(const QByteArray &path)
{
    // O_NOFOLLOW concerns the last name only; links among the folders above it are still followed.
    return openWithoutWaiting(path.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY);
}

int NativeFileSystem::linkUnnamed(int fd, const QByteArray &path)
{
    // Through /proc, since linking the descriptor itself (AT_EMPTY_PATH) needs a privilege; that
    // is the way left where /proc is not mounted.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // The /proc entry is itself a link, so AT_SYMLINK_FOLLOW is needed to reach the open file
    // behind it.
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // ENOENT may mean that /proc is missing; other errors, such as EEXIST for a taken name, are
    // final.
    if (errno != ENOENT)
        return -errno;
    return resultOf(::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH));
}

qint64 NativeFileSystem::read(int fd, char *buffer, qint64 size)
{
    return readRetrying(fd, buffer, size);
}

qint64 NativeFileSystem::write(int fd, const char *data, qint64 size)
{
    return writeRetrying(fd, data, size);
}

// May write fewer bytes than asked; the caller has to continue from offset plus the returned
// count.
qint64 NativeFileSystem::writeAt(int fd, const char *data, qint64 size, qint64 offset)
{
    ssize_t n;
    do {
        n = ::pwrite(fd, data, size_t(size), off_t(offset));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}

int NativeFileSystem::status(int fd, Status &status)
{
    struct stat st;
    if (::fstat(fd, &st) < 0)
        return -errno;
    fill(status, st);
    status.terminal = status.characterDevice && ::isatty(fd) == 1;
    return 0;
}

int NativeFileSystem::setMode(int fd, unsigned mode)
{
    return resultOf(::fchmod(fd, mode_t(mode)));
}

int NativeFileSystem::setGroup(int fd, unsigned group)
{
    // An owner of -1 leaves the owner unchanged.
    return resultOf(::fchown(fd, uid_t(-1), gid_t(group)));
}

// Mode 0 also lengthens a file shorter than size, so a caller that writes less must truncate it
// afterwards. A size of zero fails with EINVAL.
int NativeFileSystem::allocate(int fd, qint64 size)
{
    // The Linux call, not posix_fallocate: where the file system cannot reserve, glibc's stand-in
    // needs a descriptor open for reading too, and a plain EOPNOTSUPP tells the caller more.
    return resultOf(::fallocate(fd, 0, 0, off_t(size)));
}

int NativeFileSystem::truncate(int fd, qint64 size)
{
    int rc;
    do {
        rc = ::ftruncate(fd, off_t(size));
    } while (rc < 0 && errno == EINTR);
    return resultOf(rc);
}

int NativeFileSystem::sync(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc < 0 && errno == EINTR);
    return resultOf(rc);
}

int NativeFileSystem::close(int fd)
{
    // Linux releases the descriptor even when close reports EINTR; retrying could close another.
    return resultOf(::close(fd));
}

int NativeFileSystem::tryLock(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    return resultOf(rc);
}

int NativeFileSystem::rename(const QByteArray &from, const QByteArray &to)
{
    // An existing target is replaced in one step; across file systems the call fails with EXDEV.
    return resultOf(::rename(from.constData(), to.constData()));
}

int NativeFileSystem::remove(const QByteArray &path)
{
    // Removes a symbolic link itself, not the file it names.
    return resultOf(::unlink(path.constData()));
}

bool NativeFileSystem::isFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(folderPath(path), &st) == 0 && S_ISDIR(st.st_mode);
}

int NativeFileSystem::folderWritable(const QByteArray &folder)
{
    // Changing names in a folder takes search permission as well as write permission. AT_EACCESS
    // checks the effective user, as the later calls will, instead of the real one.
    return resultOf(::faccessat(AT_FDCWD, folderPath(folder), W_OK | X_OK, AT_EACCESS));
}

QByteArray NativeFileSystem::resolveLinks(const QByteArray &path)
{
    QByteArray current = path;
    // A dangling link is followed by hand, as far as the links go, to the file it names.
    for (int hop = 0; hop < 40; ++hop) {
        // Once the whole path exists, realpath finishes the job; the limit of 40 hops ends a
        // circle of links.
        char resolved[PATH_MAX];
        if (::realpath(current.constData(), resolved) != nullptr)
            return QByteArray(resolved);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), target, sizeof target);
        // Not a link, or nothing there: current is the file the chain ends at. A count that fills
        // the buffer may be a cut-off target, so it is not followed.
        if (n <= 0 || size_t(n) == sizeof target)
            return current;
        const QByteArray link(target, n);
        // A relative target counts from the link's own folder: if "/a/l" names "b", the next path
        // tried is "/a/b".
        current = link.startsWith('/') ? link : folderOf(current) + link;
    }
    return current;
}
