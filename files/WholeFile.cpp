/*
 * Collects a descriptor's remaining bytes by growing the array a block at a time and cutting it
 * back to what each read delivered.
 */
#include "files/WholeFile.h"

#include "platform/FileSystem.h"

#include <algorithm>

qint64 readWholeFile(FileSystem &fs, int fd, QByteArray &bytes, qint64 most)
{
    static constexpr qint64 BlockSize = 64 * 1024;
    bytes.clear();
    while (bytes.size() < most) {
        const qint64 room = std::min(BlockSize, most - bytes.size());
        const qsizetype used = bytes.size();
        bytes.resize(used + room);
        const qint64 n = fs.read(fd, bytes.data() + used, room);
        if (n < 0) {
            bytes.clear();
            return n;
        }
        // A short read is not the end; only 0 bytes are.
        bytes.resize(used + n);
        if (n == 0)
            break;
    }
    return bytes.size();
}
