#pragma once

#include "platform/Paths.h"

#include <QByteArray>

// The full path of the running executable, as bytes of the file system.
QByteArray programFilePath();

// The folder of the running executable, ending with "/", so a file name can be appended.
inline QByteArray programFolder()
{
    return folderOf(programFilePath());
}

// A path given relative to the working folder, as on a command line, made to start at the root,
// byte for byte; a path that does already, and the empty path, come back as they are.
QByteArray absolutePath(const QByteArray &path);
