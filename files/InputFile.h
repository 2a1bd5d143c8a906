#pragma once

#include <QByteArray>

// A file opened for the digest's file pass: regular files only, opened for reading without
// waiting (a FIFO would otherwise block until a writer comes), other programs keeping their read
// and write access. Closed when it goes.
class InputFile
{
public:
    // readSize: the bytes the caller asks for per read; a larger file is read with the system's
    // sequential read-ahead.
    explicit InputFile(const QByteArray &path, qint64 readSize);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Whether the path named a regular file that could be opened.
    bool isOpen() const { return m_fd >= 0; }

    // Reads until the buffer holds size bytes or the file ends; a call cut short by a signal is
    // repeated. Returns the bytes read, or -1 on a read error.
    qsizetype readFully(unsigned char *buffer, qsizetype size);

private:
    int m_fd = -1;
};
