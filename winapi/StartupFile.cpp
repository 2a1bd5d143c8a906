#include "winapi/StartupFile.h"

#include "files/FileSystem.h"
#include "files/WholeFile.h"

#include <cerrno>

StartupFile StartupFile::read(FileSystem &fs, const QByteArray &path)
{
    StartupFile file;
    const int fd = fs.openForReading(path);
    if (fd < 0) {
        file.outcome = fd == -ENOENT || fd == -ENOTDIR ? Missing : Refused;
        return file;
    }
    file.outcome = Refused;
    FileSystem::Status status;
    if (fs.status(fd, status) == 0 && status.regular) {
        // One byte beyond the limit tells a file that is too large.
        QByteArray text;
        if (readWholeFile(fs, fd, text, MaxSize + 1) >= 0 && text.size() <= MaxSize) {
            file.outcome = Read;
            file.text = std::move(text);
        }
    }
    fs.close(fd);
    return file;
}
