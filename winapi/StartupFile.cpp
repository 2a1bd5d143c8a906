/*
 * Opens the path, checks on the open descriptor that it is a regular file, then reads it up to a
 * size limit and reports one of three outcomes.
 */
#include "winapi/StartupFile.h"

#include "platform/FileSystem.h"
#include "files/WholeFile.h"

#include <cerrno>

StartupFile StartupFile::read(FileSystem &fs, const QByteArray &path)
{
    StartupFile file;
    const int fd = fs.openForReading(path);
    if (fd < 0) {
        file.outcome = fd == -ENOENT || fd == -ENOTDIR ? Missing : Refused;
        if (file.outcome == Refused)
            file.systemError = -fd;
        return file;
    }
    // Refused stands until the whole text is in, so a non-regular or oversized file returns with
    // systemError still 0.
    file.outcome = Refused;
    FileSystem::Status status;
    if (const int rc = fs.status(fd, status); rc < 0) {
        file.systemError = -rc;
    } else if (status.regular) {
        // One byte beyond the limit tells a file that is too large.
        QByteArray text;
        const qint64 n = readWholeFile(fs, fd, text, MaxSize + 1);
        if (n < 0) {
            file.systemError = int(-n);
        } else if (text.size() <= MaxSize) {
            file.outcome = Read;
            file.text = std::move(text);
        }
    }
    // The failures above fall through to here, so the descriptor is closed on them too.
    fs.close(fd);
    return file;
}
