#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// What the command line asks of one run: `Quorvid [LIST]`, or --help or --version.
struct CommandLine
{
    enum Action { Start, Help, Version };
    Action action = Start;
    // The one argument: a list file, loaded once the main window is up, as Load loads it.
    std::optional<QByteArray> listFile;
    // What was wrong with the arguments, for standard error; the program starts all the same,
    // as it does without arguments.
    QByteArray fault;
};

// Reads the arguments after the program's name (Qt's own options already taken out), as bytes
// of the file system. "--" ends the options, so a list whose name starts with "-" can be given.
CommandLine ParseCommandLine(const QList<QByteArray> &arguments);

// "Usage: Quorvid [LIST]" with a pointer to --help, for standard error after a fault.
QByteArray UsageText();
// What --help prints.
QByteArray HelpText();
// What --version prints: "Quorvid 3.4".
QByteArray VersionText();
