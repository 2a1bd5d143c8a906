#pragma once

#include <QByteArray>

class FolderOpener;

// Why a file could not be read as the digest's input.
enum class InputFault : quint8 {
    None,
    Missing,    // no file at the path (ENOENT, ENOTDIR), or a path that names none
    NotRegular, // a folder, FIFO, device or socket: never read
    Unreadable, // opening, examining or reading failed; the errno says why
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
OpenedInput openInputFile(const QByteArray &path, qint64 readSize, FolderOpener *folders = nullptr);

// Reads until the buffer holds size bytes or the file ends; a call cut short by a signal is
// repeated, and only a read of 0 bytes ends the file. Returns the bytes read, or -errno.
qint64 readFully(int fd, unsigned char *buffer, qint64 size);

// The input file of one digest run, closed when it goes.
class InputFile
{
public:
    InputFile(const QByteArray &path, qint64 readSize);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Whether the path named a regular file that could be opened.
    bool isOpen() const { return m_fd >= 0; }

    // readFully() of the file; -1 on a read error.
    qsizetype readFully(unsigned char *buffer, qsizetype size);

private:
    int m_fd = -1;
};
