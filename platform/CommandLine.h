#pragma once

#include <QByteArray>
#include <QList>

// The program's arguments as path bytes (without the program's own name), with the standard
// streams set up to carry bytes unchanged. On Windows the arguments come from the UTF-16 command
// line, so a name outside the ANSI code page arrives whole, and the streams are switched out of
// text mode, which would turn LF into CR LF and end input at 0x1A.
QList<QByteArray> commandLineArguments(int argc, char **argv);

// Flushes the results and runs clearLine before the program is ended by a signal or Ctrl-C.
// Waits for nothing: a writer blocked on a full pipe or an unread terminal holds stdout's lock,
// so the results are flushed only when nobody holds it and they go out at once.
void flushBeforeStop(void (*clearLine)());

// A new descriptor of standard input (not inherited by programs started), or -errno.
int duplicateOfStandardInput();
