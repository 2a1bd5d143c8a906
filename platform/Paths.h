#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Where the name of a path starts: just after its last separator, or 0. On Linux the separator
// is "/"; on Windows "\", "/" and the ":" of a drive all end a folder.
qsizetype nameStart(QByteArrayView path);

// The folder part of a path: everything up to and including its last separator, or empty.
inline QByteArray folderOf(const QByteArray &path)
{
    return path.left(nameStart(path));
}
