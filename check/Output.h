#pragma once

#include <QByteArray>
#include <QString>

class Exception;

// What quorvid-check writes: results to standard output, messages to standard error.

// The bytes to standard output, as they are; on a terminal with its control characters shown
// (terminalText).
void writeOut(const QByteArray &bytes);

// "quorvid-check: text" as one line on standard error, in place of the progress line and after
// what standard output holds so far; on a terminal with its control characters shown.
void message(const QByteArray &text);
// "quorvid-check: path: text".
void message(const QByteArray &path, const QString &text);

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

// A result line: verdict, the name, and ": reason" when there is one. A name with a backslash,
// newline or CR is shown escaped, its line marked by a leading backslash as md5sum does, so every
// row stays one line; with zero the name is as it is and the line ends with NUL.
QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero);
