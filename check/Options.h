#pragma once

#include "platform/PathText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The command line of quorvid-check.
struct Options
{
    enum class Action { Verify, Create, Help, Version };

    Action action = Action::Verify;
    bool md5sum = false;         // the list is in md5sum's format
    bool tag = false;            // --create --md5sum: md5sum's BSD lines, "MD5 (NAME) = HEX"
    bool quiet = false;          // only the NOK lines
    bool status = false;         // no output at all: the exit status says it
    bool warn = true;            // name each line of an md5sum list that is not in its format
    bool ignoreMissing = false;  // a missing file is neither OK nor NOK
    bool zero = false;           // result lines (and md5sum lines written) end with NUL, unescaped
    bool progress = true;        // a progress line, when standard error is a terminal
    bool recursive = false;      // --create: a folder adds the files of its whole tree
    bool followLinks = false;    // -r: symbolic links below a folder are followed (-L)
    bool oneFileSystem = false;  // -r: no folder on another file system is entered (-x)
    int jobs = 0;                // files digested at a time; 0: one per processor
    bool jobsGiven = false;      // -j was given, so that many threads are asked for
    QByteArray list;                  // --create: the list to write ("-": standard output)
    std::vector<QByteArray> operands; // the lists to verify ("-": standard input), or the files

    // Not empty: the command line is wrong, and this says why.
    QString error;
    bool usageError = false;
};

// Reads the arguments after the program's name, as the bytes they are, the way GNU programs read
// them, and says what is wrong in their words on every system: bundled short options (-qj2),
// unambiguous abbreviations of long ones (--qui), --jobs=N and --jobs N, "--" ending the
// options, options and operands in any order.
Options parseOptions(const QList<QByteArray> &arguments);

// The text of --help and --version.
QByteArray helpText(PathStyle style = systemPathStyle());
QByteArray versionText();
