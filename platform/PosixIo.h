#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

// The open, read and write calls that the program's file access shares.

// Opens path relative to the folder folderFd (AT_FDCWD: the current one) with flags, O_CLOEXEC
// added, repeated when a signal cuts it short. Returns the descriptor, or -errno.
int openAt(int folderFd, const char *path, int flags, mode_t mode = 0);

// Opens path with flags (O_CLOEXEC added) without waiting for the other end of a FIFO, then lets
// reads and writes block as usual. Returns the descriptor, or -errno.
int openWithoutWaiting(const char *path, int flags, mode_t mode = 0);

// Opens path with flags (O_CLOEXEC added) as open does: a FIFO waits for its other end. Returns
// the descriptor, or -errno.
int openWaiting(const char *path, int flags, mode_t mode = 0);

// Opens path with flags, O_NONBLOCK and O_CLOEXEC added, and leaves O_NONBLOCK set: for a caller
// that reads only regular files, where it changes nothing. Returns the descriptor, or -errno.
int openNonBlocking(const char *path, int flags, mode_t mode = 0);

// One read, repeated when a signal cuts it short. Returns the bytes read, or -errno.
qint64 readRetrying(int fd, char *buffer, qint64 size);

// One write, repeated when a signal cuts it short. Returns the bytes written, or -errno.
qint64 writeRetrying(int fd, const char *data, qint64 size);

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG, which the program reports
// like any other I/O error, instead of ending the process by SIGXFSZ.
void ignoreFileSizeSignal();
