#pragma once

#include "files/Paths.h"

#include <QByteArray>

// The full path of the running executable, as bytes of the file system.
QByteArray programFilePath();

// The folder of the running executable, ending with "/", so a file name can be appended.
inline QByteArray programFolder()
{
    return folderOf(programFilePath());
}
