#pragma once

#include <QByteArray>

// The full path of the running executable, as bytes of the file system.
QByteArray programFilePath();

// The folder part of a path: everything up to and including its last "/", or empty.
QByteArray folderOf(const QByteArray &path);

// The folder of the running executable, ending with "/", so a file name can be appended.
inline QByteArray programFolder()
{
    return folderOf(programFilePath());
}
