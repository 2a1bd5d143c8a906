#pragma once

#include <QByteArray>

// The folder part of a path: everything up to and including its last "/", or empty.
inline QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/') + 1);
}
