#pragma once

#include <QByteArray>
#include <QString>

// Paths as the program keeps them (in cells and lists) are bytes: on Linux the file system's own,
// on Windows UTF-8. These turn them into text for display and for Qt, and back.
// On Windows a path that is not valid UTF-8 (a list written by an older program) is read in the
// ANSI code page.
QByteArray pathFromText(const QString &text);
QString textOfPath(const QByteArray &path);

// How the system's users write paths: with "/" (POSIX), or with "\" and drive letters (Windows).
enum class PathStyle { Posix, Windows };
PathStyle systemPathStyle();

// Whether text survives the trip to path bytes and back unchanged (on Windows a name with a lone
// UTF-16 surrogate does not).
inline bool pathKeepsText(const QString &text)
{
    return textOfPath(pathFromText(text)) == text;
}
