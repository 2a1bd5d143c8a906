#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The command line of quorvid-check.
struct Options
{
    enum class Action { Verify, Create, Help, Version };

    Action action = Action::Verify;
    bool md5sum = false;              // the list is in md5sum's format
    bool quiet = false;               // only the NOK lines
    bool progress = true;             // a progress line, when standard error is a terminal
    int jobs = 0;                     // files digested at a time; 0: one per processor
    QByteArray list;                  // --create: the list to write
    std::vector<QByteArray> operands; // the lists to verify, or the files of a new list

    QString error; // not empty: the command line is wrong, and this says why
};

// Reads the arguments after the program's name, as the bytes they are.
Options parseOptions(int argc, const char *const *argv);

// The text of --help and --version.
QByteArray helpText();
QByteArray versionText();
