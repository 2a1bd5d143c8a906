#pragma once

#include <QByteArray>
#include <QString>

class Exception;

// What quorvid-check writes: results to standard output, messages to standard error.

// The bytes to standard output, as they are.
void writeOut(const QByteArray &bytes);

// "quorvid-check: text" as one line on standard error, in place of the progress line and after
// what standard output holds so far.
void message(const QByteArray &text);
// "quorvid-check: path: text".
void message(const QByteArray &path, const QString &text);

// A failure in the system's words, as other command-line programs give it; the window's texts
// are for the window.
QString systemMessage(const Exception &e);

// A result line: verdict, the name, and ": reason" when there is one. A name with a backslash,
// newline or CR is shown escaped, its line marked by a leading backslash as md5sum does, so every
// row stays one line; with zero the name is as it is and the line ends with NUL.
QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero);
