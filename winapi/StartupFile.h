#pragma once

#include <QByteArray>

class FileSystem;

// The whole text of a file that start-up reads (the settings file, the registry store). Only a
// regular file is read, opened without waiting, so a FIFO, a folder or a device in its place
// cannot stop the start, and a file larger than MaxSize is refused rather than read.
struct StartupFile
{
    static constexpr qint64 MaxSize = 64 * 1024 * 1024;

    enum Outcome {
        Read,    // text holds the file
        Missing, // no file (or no folder) at the path
        Refused, // something is there but was not read: not a regular file, too large, a fault
    };

    Outcome outcome = Missing;
    int systemError = 0; // Refused by a failed call: its errno
    QByteArray text;

    static StartupFile read(FileSystem &fs, const QByteArray &path);
};
