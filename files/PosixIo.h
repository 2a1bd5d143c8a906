#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

// The open, read and write calls that the program's file access shares.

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

// Opens many files, one after another, with flags (O_CLOEXEC added; EINTR retried). While the
// paths keep to one folder, each is opened relative to a descriptor of that folder, so the
// system looks up the last name only instead of the whole path again; a folder visited by one or
// two paths in a row costs nothing extra. Results are those of opening the path itself, as long
// as no folder on the way moves meanwhile. Paths hold no zero byte.
class FolderOpener
{
public:
    FolderOpener() = default;
    ~FolderOpener();
    FolderOpener(const FolderOpener &) = delete;
    FolderOpener &operator=(const FolderOpener &) = delete;

    // Returns the descriptor, or -errno.
    int open(const QByteArray &path, int flags);

    // Whether a folder's descriptor is held, and closing it, for a caller short of descriptors;
    // the paths of that folder are then opened whole.
    bool holdsDescriptor() const { return m_folderFd >= 0; }
    void release();

private:
    QByteArray m_folder; // of the last path, with its trailing "/"
    int m_run = 0;       // paths in a row in m_folder
    int m_folderFd = -1; // m_folder opened, once the run is long enough
};
