#include "winapi/StartupFile.h"

#include "files/FileSystem.h"

#include <algorithm>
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
        static constexpr qint64 BlockSize = 64 * 1024;
        QByteArray text;
        for (;;) {
            // One byte beyond the limit tells a file that is too large.
            const qint64 room = std::min(BlockSize, MaxSize + 1 - text.size());
            const qsizetype used = text.size();
            text.resize(used + room);
            const qint64 n = fs.read(fd, text.data() + used, room);
            if (n < 0)
                break;
            text.resize(used + n);
            if (text.size() > MaxSize)
                break;
            if (n == 0) {
                file.outcome = Read;
                file.text = std::move(text);
                break;
            }
        }
    }
    fs.close(fd);
    return file;
}
