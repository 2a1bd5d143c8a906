#pragma once

#include <QByteArray>
#include <QList>

#include <vector>

// The program's arguments, read from the system before Qt sees them: on Windows from the UTF-16
// command line, as UTF-8, so that a name outside the ANSI code page arrives whole; elsewhere as
// argv's bytes. Both programs read them here. "--" ends the options, so Qt is given only what
// stands before it, and everything after it reaches the program unchanged.
class ProgramArguments
{
public:
    ProgramArguments(int argc, char **argv);
    ProgramArguments(const ProgramArguments &) = delete;
    ProgramArguments &operator=(const ProgramArguments &) = delete;

    // Every argument after the program's name.
    const QList<QByteArray> &all() const { return m_arguments; }

    // What QApplication is given: the program's name and the arguments before "--". Qt takes its
    // own options (-platform NAME, -style NAME, ...) out of them.
    int &qtArgc() { return m_qtArgc; }
    char **qtArgv() { return m_qtArgv.data(); }

    // The program's own arguments once Qt has taken its options out of qtArgv: what Qt left of
    // those before "--", then "--" and everything after it.
    QList<QByteArray> ownArguments() const;

private:
    // The system's side (CommandLine_unix.cpp, CommandLine_win.cpp): the arguments as the system
    // has them, and an argument as Qt reads argv on this system.
    static QList<QByteArray> systemArguments(int argc, char **argv);
    static QByteArray qtArgumentOf(const QByteArray &argument);

    QList<QByteArray> m_arguments;
    std::vector<QByteArray> m_qtArguments; // the program's name, then the arguments before "--"
    std::vector<char *> m_qtArgv;          // into m_qtArguments, then a null
    int m_qtArgc = 0;
};

// Switches the standard streams to carry bytes unchanged: on Windows out of text mode, which
// would turn LF into CR LF and end input at 0x1A.
void useBinaryStandardStreams();

// Flushes the results and runs clearLine before the program is ended by a signal or Ctrl-C.
// Waits for nothing: a writer blocked on a full pipe or an unread terminal holds stdout's lock,
// so the results are flushed only when nobody holds it and they go out at once.
void flushBeforeStop(void (*clearLine)());

// A new descriptor of standard input (not inherited by programs started), or -errno.
int duplicateOfStandardInput();
