#pragma once

#include <QByteArray>

class FileSystem;

// Why a file could not be read as the digest's input.
enum class InputFault : quint8 {
    None,
    Missing,    // no file at the path (ENOENT, ENOTDIR), or a path that names none
    NotRegular, // a folder, FIFO, device or socket: never read
    Unreadable, // opening, examining or reading failed; the errno says why
};

// Opens many files for the digest, one after another, through fs. While the paths keep to one
// folder, each is opened relative to a descriptor of that folder, so the system looks up the
// last name only instead of the whole path again; a folder visited by one or two paths in a row
// costs nothing extra. Results are those of opening the path itself, as long as no folder on the
// way moves meanwhile. Paths hold no zero byte.
class FolderOpener
{
public:
    explicit FolderOpener(FileSystem &fs) : m_fs(fs) {}
    ~FolderOpener();
    FolderOpener(const FolderOpener &) = delete;
    FolderOpener &operator=(const FolderOpener &) = delete;

    // FileSystem::openInput of path: the descriptor, or -errno.
    int open(const QByteArray &path);

    // Whether a folder's descriptor is held, and closing it, for a caller short of descriptors;
    // the paths of that folder are then opened whole.
    bool holdsDescriptor() const { return m_folderFd >= 0; }
    void release();

private:
    FileSystem &m_fs;
    QByteArray m_folder; // of the last path, with its trailing "/"
    int m_run = 0;       // paths in a row in m_folder
    int m_folderFd = -1; // m_folder opened, once the run is long enough
};

// A file opened for the digest: regular files only, opened for reading without waiting (a FIFO
// would otherwise block until a writer comes), other programs keeping their read and write
// access. readSize is the bytes the caller asks for per read; a larger file is read with the
// system's sequential read-ahead.
struct OpenedInput
{
    int fd = -1; // closed by the caller
    InputFault fault = InputFault::None;
    int systemError = 0;
};
// Through folders when given, so that the files of one folder are opened relative to it.
OpenedInput openInputFile(FileSystem &fs, const QByteArray &path, qint64 readSize,
                          FolderOpener *folders = nullptr);

// Reads until the buffer holds size bytes or the file ends; a call cut short by a signal is
// repeated, and only a read of 0 bytes ends the file. Returns the bytes read, or -errno.
qint64 readFully(FileSystem &fs, int fd, unsigned char *buffer, qint64 size);
