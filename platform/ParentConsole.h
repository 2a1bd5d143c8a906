#pragma once

#include <QByteArrayView>

// Where the user who started the program reads its answers (--help, --version, an argument
// error): its standard output or error. A window program on Windows has neither when it is
// started from a command prompt: it writes to the console of the program that started it. A
// stream that goes somewhere already (a file, a pipe, a console) is written as it stands; started
// from Explorer there is no console to reach, and the text goes nowhere.
enum class StarterStream { Output, Error };
void writeForStarter(StarterStream stream, QByteArrayView text);
