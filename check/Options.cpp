#include "check/Options.h"

#include "Identity.h"

#include <cstring>

namespace {

bool parseJobs(const QByteArray &text, int &jobs)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || text.startsWith('+'))
        return false;
    jobs = value;
    return true;
}

} // namespace

Options parseOptions(int argc, const char *const *argv)
{
    Options options;
    bool create = false;
    bool optionsEnd = false;
    auto fail = [&](const QString &message) {
        if (options.error.isEmpty())
            options.error = message;
    };
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (optionsEnd || arg.size() < 2 || !arg.startsWith('-')) {
            options.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            options.action = Options::Action::Help;
            return options;
        } else if (arg == "--version") {
            options.action = Options::Action::Version;
            return options;
        } else if (arg == "--create") {
            create = true;
        } else if (arg == "--md5sum") {
            options.md5sum = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--no-progress") {
            options.progress = false;
        } else if (arg == "-j" || arg == "--jobs" || arg.startsWith("--jobs=") ||
                   (arg.startsWith("-j") && !arg.startsWith("--"))) {
            QByteArray value;
            if (arg == "-j" || arg == "--jobs") {
                if (++i == argc) {
                    fail(QStringLiteral("%1 needs a number of files")
                             .arg(QString::fromLocal8Bit(arg)));
                    break;
                }
                value = argv[i];
            } else {
                value = arg.mid(arg.indexOf('=') >= 0 ? arg.indexOf('=') + 1 : 2);
            }
            if (!parseJobs(value, options.jobs))
                fail(QStringLiteral(
                         "the number of files at a time must be a whole number from 1 on, "
                         "not '%1'")
                         .arg(QString::fromLocal8Bit(value)));
        } else {
            fail(QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(arg)));
        }
    }

    if (create) {
        options.action = Options::Action::Create;
        if (options.operands.size() < 2) {
            fail(QStringLiteral("--create needs a list and at least one file or folder"));
        } else {
            options.list = options.operands.front();
            options.operands.erase(options.operands.begin());
        }
    } else if (options.operands.empty()) {
        fail(QStringLiteral("no list to verify"));
    }
    return options;
}

QByteArray helpText()
{
    return QByteArrayLiteral(
        "Usage: quorvid-check [OPTION]... LIST...\n"
        "  or:  quorvid-check --create [OPTION]... LIST FILE...\n"
        "Verifies the files of Quorvid fingerprint lists, or writes a new list.\n"
        "\n"
        "Each file of a list is looked for in the list's own folder. Every row gives one line:\n"
        "\"OK  NAME\", or \"NOK NAME: REASON\"; a summary goes to standard error.\n"
        "\n"
        "      --create       write LIST with the fingerprints of FILE...; each FILE must lie\n"
        "                     in the list's folder; a folder adds the regular files in it\n"
        "      --md5sum       read and write the list in the format of md5sum (names are\n"
        "                     taken from the current folder, as md5sum -c does)\n"
        "  -j, --jobs=N       digest N files at a time (default: one per processor)\n"
        "  -q, --quiet        print only the NOK lines, and no summary\n"
        "      --no-progress  no progress line on a terminal\n"
        "  -h, --help         show this text and end\n"
        "      --version      show the version and end\n"
        "\n"
        "Exit status: 0 when every row is OK (or the list was written), 1 when a row is NOK\n"
        "or could not be checked, 2 when a list cannot be read or written or the command line\n"
        "is wrong, 130 when interrupted.\n");
}

QByteArray versionText()
{
    return QByteArrayLiteral("quorvid-check (") + Identity::ProductName + ") " +
           Identity::ProductVersion + "\nMade by " + Identity::Maker + ".\n";
}
