#pragma once

#include <QByteArray>

#include <limits>

class FileSystem;

// Reads the open file fd from where it stands to its end through fs, in blocks of 64 KiB, into
// bytes; at most most bytes, so a caller with a size limit asks for one byte beyond it to tell a
// file that is too large. Returns the number of bytes read, or -errno of a failed read (bytes is
// then empty). The descriptor is left open.
qint64 readWholeFile(FileSystem &fs, int fd, QByteArray &bytes,
                     qint64 most = std::numeric_limits<qsizetype>::max());
