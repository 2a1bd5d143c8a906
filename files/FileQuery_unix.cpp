/*
 * Answers questions about paths through stat and directory listings, without opening the files
 * themselves. statusOf() turns a stat result into the kind, size and identity that pathStatus()
 * and regularFilesIn() both hand out, so identities from either can be compared. An empty path or
 * folder is read as ".".
 */
#include "files/FileQuery.h"

#include "files/PathText.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

PathStatus statusOf(const struct stat &info)
{
    PathStatus status;
    status.kind = S_ISREG(info.st_mode)   ? PathStatus::Regular
                  : S_ISDIR(info.st_mode) ? PathStatus::Folder
                                          : PathStatus::Other;
    status.size = info.st_size;
    status.identity = {quint64(info.st_dev), quint64(info.st_ino)};
    return status;
}

} // namespace

std::optional<PathStatus> pathStatus(const QByteArray &path, int &error)
{
    struct stat info
    {};
    if (::stat(path.isEmpty() ? "." : path.constData(), &info) != 0) {
        error = errno;
        return std::nullopt;
    }
    error = 0;
    return statusOf(info);
}

std::vector<FolderEntry> regularFilesIn(const QByteArray &folder, int &error)
{
    std::vector<FolderEntry> entries;
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir) {
        error = errno;
        return entries;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info
        {};
        // The name is looked up relative to the open folder, so no path has to be joined. Flag 0
        // follows links: a link to a regular file is listed, while a dangling one fails here and
        // is skipped, as is a file removed since readdir() returned it.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        entries.push_back({name, statusOf(info).identity});
    }
    ::closedir(dir);
    error = 0;
    return entries;
}

int namesWithoutText(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // A name counts when its trip to text and back changes its bytes.
        if (pathFromText(textOfPath(name)) != name)
            ++count;
    }
    ::closedir(dir);
    return count;
}
