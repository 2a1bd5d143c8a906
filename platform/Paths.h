#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

// Where the name of a path starts: just after its last separator, or 0. On Linux the separator
// is "/"; on Windows "\", "/" and the ":" of a drive all end a folder.
inline qsizetype nameStart(QByteArrayView path)
{
#ifdef Q_OS_WIN
    qsizetype end = -1;
    for (const char separator : {'\\', '/', ':'})
        end = std::max(end, path.lastIndexOf(separator));
    return end + 1;
#else
    return path.lastIndexOf('/') + 1;
#endif
}

// The folder part of a path: everything up to and including its last separator, or empty.
inline QByteArray folderOf(const QByteArray &path)
{
    return path.left(nameStart(path));
}
