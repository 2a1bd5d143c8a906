#pragma once

#include <QByteArray>
#include <QString>

class Exception;

// What quorvid-check writes: results to standard output, messages to standard error.

// The bytes to standard output: as they are, or to a Windows console as its text.
void writeOut(const QByteArray &bytes);
// The bytes to standard error, after what standard output holds so far.
void writeError(const QByteArray &bytes);

// "quorvid-check: text" as one line on standard error, in place of the progress line and after
// what standard output holds so far.
void message(const QByteArray &text);
// "quorvid-check: path: text", the path as the system's users write paths.
void message(const QByteArray &path, const QString &text);
void message(const QByteArray &path, const QByteArray &text);

// A failure in the system's words, as other command-line programs give it; the window's texts
// are for the window.
QString systemMessage(const Exception &e);

// A result line: verdict, the name as ShownName.h shows it, and ": reason" when there is one;
// with zero the line ends with NUL.
QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero);
