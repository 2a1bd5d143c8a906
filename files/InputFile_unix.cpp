#include "files/InputFile.h"

#include "files/PosixIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const QByteArray &path)
{
    // A zero byte would cut the path short and name another file.
    if (path.contains('\0'))
        return;
    const int fd = openWithoutWaiting(path.constData(), O_RDONLY);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qsizetype InputFile::readFully(unsigned char *buffer, qsizetype size)
{
    qsizetype filled = 0;
    while (filled < size) {
        const qint64 n =
            readRetrying(m_fd, reinterpret_cast<char *>(buffer) + filled, size - filled);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}
