#pragma once

#include "files/InOutError.h"
#include "platform/FileSystem.h"

#include <QByteArray>

// Opens the text file at path for reading, as TextFileReader does, and returns its descriptor;
// throws EInOutError, CharacterDeviceRefused for a device that never ends. With awaitWriter a
// FIFO waits for its writer, as command-line programs do; without, a FIFO that has none reads
// as empty at once (the window must not hang).
int openTextForReading(const QByteArray &path, FileSystem &fs, bool awaitWriter);

// Reads a text file line by line. A CR, or a CR and the LF right after it, ends a line; a LF on
// its own is an ordinary byte; 0x1A ends the file wherever it stands; lines have no length limit.
// The file is closed when the reader goes, also after a failure.
class TextFileReader
{
public:
    static constexpr qsizetype BlockSize = 64 * 1024;

    TextFileReader(const QByteArray &path, FileSystem &fs, bool awaitWriter = false);
    ~TextFileReader();
    TextFileReader(const TextFileReader &) = delete;
    TextFileReader &operator=(const TextFileReader &) = delete;

    // True when no byte is left or the next byte is 0x1A.
    bool atEnd();
    // The next line without its line end; empty at the end of the file.
    QByteArray readLine();
    // The same into line, whose storage is reused.
    void readLine(QByteArray &line);
    // A line longer than most bytes (unless negative) throws ListTooLarge, after reading no
    // more than that of it.
    void setLongestLine(qint64 most) { m_longest = most; }

private:
    bool fill();
    bool available();
    void endAtMark();

    FileSystem &m_fs;
    QByteArray m_path;
    int m_fd = -1;
    QByteArray m_block;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    bool m_ended = false;  // physical end or 0x1A: nothing more is read
    bool m_skipLf = false; // the last line ended at a CR; a LF right after it belongs to it
    qint64 m_longest = -1;
};
