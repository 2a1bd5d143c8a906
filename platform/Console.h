#pragma once

#include <QByteArrayView>

// The command line's standard output and error as the user meets them. Text is UTF-8 throughout
// the program; where it goes to a Windows console it is written as UTF-16 through the console's
// own function, so every name shows right whatever the console's code page. To a file or a pipe
// (and on POSIX everywhere) the bytes go out as they are.
namespace Console {

enum class Stream { Output, Error };

// Whether the stream is the user's terminal: on POSIX a terminal, on Windows a console (asked of
// the console itself; a file, a pipe or NUL is none).
bool isTerminal(Stream stream);

// Writes text; standard output keeps its buffer, so flush it before writing to the error stream.
// A failure shows in stdout's error indicator.
void write(Stream stream, QByteArrayView text);

// The one line that is redrawn in place on the error stream (the progress line), and its
// removal. clearLine may run on any thread, a stop's included; it takes no lock.
void drawLine(QByteArrayView text);
void clearLine();

} // namespace Console
