/*
 * Turns the arguments into a CommandLine in one pass, then judges the collected list names once
 * all options are known. Problems are returned as text in the fault field, and a result with a
 * fault carries no list file. The usage, help and version texts are only built here, and printing
 * them is left to the caller.
 */
#include "app/CommandLine.h"

#include "Identity.h"

CommandLine ParseCommandLine(const QList<QByteArray> &arguments)
{
    CommandLine line;
    QList<QByteArray> lists;
    bool options = true;
    for (const QByteArray &argument : arguments) {
        // Only the first "--" is dropped; a second one counts as a list name. A lone "-" is no
        // option and is refused after the loop, even behind "--".
        if (options && argument == "--") {
            options = false;
        } else if (options && argument.startsWith('-') && argument != "-") {
            if (argument == "--help" || argument == "--version") {
                // The first of them counts, as getopt would read them.
                line.action = argument == "--help" ? CommandLine::Help : CommandLine::Version;
                line.listFile.reset();
                // An earlier unknown option is forgotten: "-x --help" gives Help without a fault.
                line.fault.clear();
                return line;
            }
            // Keeps the first unknown option and reads on, as --help or --version may still
            // follow.
            if (line.fault.isEmpty())
                line.fault = "unknown option '" + argument + "'";
        } else {
            lists.append(argument);
        }
    }
    // An unknown option outranks the lists: "-x a.txt" reports -x and loads nothing.
    if (!line.fault.isEmpty())
        return line;
    if (lists.size() > 1)
        line.fault = "one list at a time";
    else if (lists.size() == 1 && lists.first() == "-")
        line.fault = "a list is read from a file, not from standard input";
    else if (lists.size() == 1)
        line.listFile = lists.first();
    return line;
}

QByteArray UsageText()
{
    const QByteArray name = Identity::ProductName;
    return "Usage: " + name + " [LIST]\nTry '" + name + " --help' for more information.\n";
}

QByteArray HelpText()
{
    const QByteArray name = Identity::ProductName;
    return "Usage: " + name +
           " [LIST]\n"
           "Records the MD5 fingerprints of files and verifies them later.\n"
           "\n"
           "With LIST, the fingerprint list file LIST is loaded once the main window is up,\n"
           "as File > Load loads it; its errors show in the program's error box.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "  --         ends the options: a LIST after it may start with '-'\n"
           "\n"
           "Qt's own options, such as -platform NAME or -style NAME, are taken too.\n"
           "quorvid-check verifies and writes the same lists without a window.\n";
}

QByteArray VersionText()
{
    return QByteArray(Identity::Title) + '\n';
}
