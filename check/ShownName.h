#pragma once

#include "platform/PathText.h"

#include <QByteArray>
#include <QByteArrayView>

// How quorvid-check shows a path, in result lines and in messages alike.
//
// Posix: the path's bytes. In a result line, a name that holds a backslash, a newline or a CR is
// written with "\\", "\n" and "\r" and its line begins with a backslash, as md5sum -c does.
//
// Windows: the path as its users write it: its text (UTF-8; a name that is no UTF-8 is read in
// the ANSI code page, as the file system reads it) with every "/" as "\", nothing doubled and no
// mark. Only a name with a line break, which no Windows file has, is escaped as above.
//
// With zero (lines that end with NUL) no name is escaped.

// head, then the name as a result line shows it; no line end.
QByteArray nameLine(QByteArrayView head, const QByteArray &name, bool zero,
                    PathStyle style = systemPathStyle());

// A path in a message, never escaped or marked.
QByteArray shownPath(const QByteArray &path, PathStyle style = systemPathStyle());
