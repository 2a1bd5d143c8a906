#pragma once

#include <QByteArray>
#include <QList>

// The program's arguments as path bytes (without the program's own name), with the standard
// streams set up to carry bytes unchanged. On Windows the arguments come from the UTF-16 command
// line, so a name outside the ANSI code page arrives whole, and the streams are switched out of
// text mode, which would turn LF into CR LF and end input at 0x1A.
QList<QByteArray> commandLineArguments(int argc, char **argv);
