#include "check/Options.h"

#include "Identity.h"

#include <climits>
#include <utility>

#include <getopt.h>

namespace {

// A plain positive decimal number: digits only (no sign, no blanks), at least 1.
bool parseJobs(const QByteArray &text, int &jobs)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1)
        return false;
    jobs = value;
    return true;
}

enum LongOnly {
    CreateOption = CHAR_MAX + 1,
    Md5sumOption,
    TagOption,
    NoProgressOption,
    VersionOption,
    StatusOption,
    IgnoreMissingOption,
    StrictOption,
};

const option LongOptions[] = {
    {"create", no_argument, nullptr, CreateOption},
    {"md5sum", no_argument, nullptr, Md5sumOption},
    {"tag", no_argument, nullptr, TagOption},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"status", no_argument, nullptr, StatusOption},
    {"warn", no_argument, nullptr, 'w'},
    {"strict", no_argument, nullptr, StrictOption},
    {"ignore-missing", no_argument, nullptr, IgnoreMissingOption},
    {"zero", no_argument, nullptr, 'z'},
    {"no-progress", no_argument, nullptr, NoProgressOption},
    {"recursive", no_argument, nullptr, 'r'},
    {"dereference", no_argument, nullptr, 'L'},
    {"one-file-system", no_argument, nullptr, 'x'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

} // namespace

Options parseOptions(int argc, const char *const *argv)
{
    Options options;
    auto fail = [&](const QString &message) {
        if (!options.usageError)
            options.error = message;
        options.usageError = true;
    };

    // getopt_long permutes its vector and names the program in its messages by argv[0].
    std::vector<char *> args;
    args.reserve(size_t(argc) + 2);
    static char programName[] = "quorvid-check";
    args.push_back(programName);
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char *>(argv[i]));
    args.push_back(nullptr);

    bool create = false;
    const char *verifyOnly = nullptr; // the first option given that only verifying knows
    optind = 0;                       // a fresh scan
    opterr = 1; // getopt_long says what is wrong with an option, in its own words
    for (;;) {
        const int c = getopt_long(argc + 1, args.data(), "hj:qwzrLx", LongOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'h':
            options.action = Options::Action::Help;
            return options;
        case VersionOption:
            options.action = Options::Action::Version;
            return options;
        case CreateOption:
            create = true;
            break;
        case Md5sumOption:
            options.md5sum = true;
            break;
        case TagOption:
            options.tag = true;
            break;
        case 'q':
            options.quiet = true;
            break;
        // As in md5sum, the last of --status and --warn counts.
        case StatusOption:
            options.status = true;
            options.warn = false;
            verifyOnly = verifyOnly ? verifyOnly : "--status";
            break;
        case 'w':
            options.warn = true;
            options.status = false;
            verifyOnly = verifyOnly ? verifyOnly : "--warn";
            break;
        case StrictOption:
            // A line that is not in md5sum's format makes the status 1 here in any case.
            verifyOnly = verifyOnly ? verifyOnly : "--strict";
            break;
        case IgnoreMissingOption:
            options.ignoreMissing = true;
            verifyOnly = verifyOnly ? verifyOnly : "--ignore-missing";
            break;
        case 'z':
            options.zero = true;
            break;
        case NoProgressOption:
            options.progress = false;
            break;
        case 'r':
            options.recursive = true;
            break;
        case 'L':
            options.followLinks = true;
            break;
        case 'x':
            options.oneFileSystem = true;
            break;
        case 'j':
            options.jobsGiven = true;
            if (!parseJobs(QByteArray(optarg), options.jobs))
                fail(QStringLiteral("the number of files at a time must be a whole number "
                                    "from 1 on, not '%1'")
                         .arg(QString::fromLocal8Bit(optarg)));
            break;
        default: // '?' or ':': getopt_long has said what is wrong
            options.usageError = true;
            break;
        }
    }
    // The operands, in their order: getopt_long moved them behind the options.
    for (int i = optind; i <= argc; ++i)
        options.operands.emplace_back(args[size_t(i)]);
    if (options.usageError)
        return options;

    if (create) {
        options.action = Options::Action::Create;
        if (verifyOnly)
            fail(QStringLiteral("%1 is meaningful only when verifying").arg(QLatin1String(verifyOnly)));
        else if (options.zero && !options.md5sum)
            fail(QStringLiteral("--zero is meaningful only with --md5sum when writing a list"));
        else if (options.operands.size() < 2)
            fail(QStringLiteral("--create needs a list and at least one file or folder"));
        else {
            options.list = options.operands.front();
            options.operands.erase(options.operands.begin());
        }
    } else if (options.operands.empty()) {
        fail(QStringLiteral("no list to verify"));
    }
    if (options.tag && !(create && options.md5sum))
        fail(QStringLiteral("--tag is meaningful only with --md5sum --create"));
    if (options.recursive && !create)
        fail(QStringLiteral("-r is meaningful only with --create"));
    for (const auto &[given, name] : {std::pair{options.followLinks, "-L"},
                                      std::pair{options.oneFileSystem, "-x"}}) {
        if (given && !(create && options.recursive))
            fail(QStringLiteral("%1 is meaningful only with --create -r").arg(QLatin1String(name)));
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
        "\"OK  NAME\", or \"NOK NAME: REASON\"; a summary goes to standard error. A LIST of -\n"
        "is standard input (its names are taken from the current folder); --create - writes\n"
        "the list to standard output.\n"
        "\n"
        "      --create          write LIST with the fingerprints of FILE...; each FILE must lie\n"
        "                        in the list's folder; a folder adds the regular files in it;\n"
        "                        the list itself is always left out\n"
        "  -r, --recursive       with --create: a folder adds the regular files of its whole\n"
        "                        tree, in the byte order of their paths; an md5sum list names\n"
        "                        them from the list's folder; symbolic links below the folder\n"
        "                        are left out\n"
        "  -L, --dereference     with -r: follow symbolic links, as find -L does\n"
        "  -x, --one-file-system\n"
        "                        with -r: enter no folder on another file system\n"
        "      --md5sum          read and write the list in the format of md5sum, also its\n"
        "                        BSD lines (names are taken from the current folder, as\n"
        "                        md5sum -c does)\n"
        "      --tag             with --md5sum --create: write BSD lines, MD5 (NAME) = HEX\n"
        "  -j, --jobs=N          digest N files at a time (default: one per processor)\n"
        "  -q, --quiet           print only the NOK lines, and no summary\n"
        "      --status          print nothing: the exit status says it\n"
        "      --ignore-missing  a missing file is neither OK nor NOK and prints nothing\n"
        "  -w, --warn            name each line of an md5sum list that is not in its format\n"
        "                        (the default; after --status it brings the names back)\n"
        "      --strict          a line not in md5sum's format makes the status 1 (the default)\n"
        "  -z, --zero            end each result line (and each md5sum line written) with NUL,\n"
        "                        not newline, and show names unescaped\n"
        "      --no-progress     no progress line on a terminal\n"
        "  -h, --help            show this text and end\n"
        "      --version         show the version and end\n"
        "\n"
        "Exit status: 0 when every row is OK (or the list was written), 1 when a row is NOK\n"
        "or could not be checked or a list holds no row, 2 when a list cannot be read or\n"
        "written, the program runs short of threads or memory, or the command line is wrong.\n"
        "A signal (Ctrl-C) ends the program by that signal.\n");
}

QByteArray versionText()
{
    return QByteArrayLiteral("quorvid-check (") + Identity::ProductName + ") " +
           Identity::ProductVersion + "\nMade by " + Identity::Maker + ".\n";
}
