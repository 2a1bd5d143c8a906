#pragma once

#include <QByteArray>
#include <QString>

class Exception;

// What quorvid-check writes: results to standard output, messages to standard error.

// The bytes to standard output: as they are, or to a Windows console as its text; on a terminal
// (or console) with their control characters shown (terminalText).
void writeOut(const QByteArray &bytes);
// The bytes to standard error, after what standard output holds so far; on a terminal with their
// control characters shown.
void writeError(const QByteArray &bytes);

// "quorvid-check: text" as one line on standard error, in place of the progress line and after
// what standard output holds so far; on a terminal with its control characters shown.
void message(const QByteArray &text);
// "quorvid-check: path: text", the path as the system's users write paths.
void message(const QByteArray &path, const QString &text);
void message(const QByteArray &path, const QByteArray &text);

// A failure in the system's words, as other command-line programs give it; the window's texts
// are for the window.
QString systemMessage(const Exception &e);
// The same as bytes, with what a failed save means for the list (SaveNotUndone) after it.
QByteArray systemMessageText(const Exception &e);

// text as a terminal shows it without obeying it: a name may hold any byte, and one holding
// ESC [2J would clear the screen. Every control character but the line ends (LF, CR LF), each
// byte that is no UTF-8 and each C1 control in UTF-8 becomes a backslash and three octal digits
// ("\033"), as ls -b shows them; NUL becomes "\000". The rest stays as it is.
QByteArray terminalText(const QByteArray &text);

// A result line: verdict, the name as ShownName.h shows it, and ": reason" when there is one;
// with zero the line ends with NUL.
QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero);
