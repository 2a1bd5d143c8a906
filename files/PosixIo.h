#pragma once

#include <QtGlobal>

#include <sys/types.h>

// The POSIX calls that every file access of the program goes through.

// Opens path with flags (O_CLOEXEC added) without waiting for the other end of a FIFO, then lets
// reads and writes block as usual. Returns the descriptor, or -errno.
int openWithoutWaiting(const char *path, int flags, mode_t mode = 0);

// One read, repeated when a signal cuts it short. Returns the bytes read, or -errno.
qint64 readRetrying(int fd, char *buffer, qint64 size);

// One write, repeated when a signal cuts it short. Returns the bytes written, or -errno.
qint64 writeRetrying(int fd, const char *data, qint64 size);

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG, which the program reports
// like any other I/O error, instead of ending the process by SIGXFSZ.
void ignoreFileSizeSignal();
