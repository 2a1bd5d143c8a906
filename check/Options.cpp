/*
 * Turns the command line into an Options value in one pass and then checks that the options fit
 * together. Long options, found by their whole name or a unique beginning, and bundled short ones
 * both end in the take lambda of parseOptions(), so each meaning is set in one place. Mistakes are
 * not thrown: the fail lambda keeps the first message and sets usageError, and the scan goes on.
 * What fits depends on --create, which may come anywhere, so those checks wait until the scan is
 * over. The help and version texts are built here as well.
 */
#include "check/Options.h"

#include "Identity.h"

#include <utility>
#include <vector>

namespace {

// A plain positive decimal number: digits only (no sign, no blanks), at least 1.
bool parseJobs(const QByteArray &text, int &jobs)
{
    // Nine digits at most keep value within int, as 999999999 fits and a longer text could
    // overflow. Leading zeros are digits too: "007" is 7, but "0000000001" is refused for its
    // length. jobs is set only on success.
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

enum class Argument { None, Required };

// take() tells most options with a key by that key and the others by name, so a key changed here
// must be changed there too.
struct LongOption
{
    const char *name;
    Argument argument;
    char key; // the short option it stands for, or 0
};

// In the order in which an ambiguous abbreviation lists them.
const LongOption LongOptions[] = {
    {"create", Argument::None, 0},
    {"md5sum", Argument::None, 0},
    {"tag", Argument::None, 0},
    {"jobs", Argument::Required, 'j'},
    {"quiet", Argument::None, 'q'},
    {"status", Argument::None, 0},
    {"warn", Argument::None, 'w'},
    {"strict", Argument::None, 0},
    {"ignore-missing", Argument::None, 0},
    {"zero", Argument::None, 'z'},
    {"no-progress", Argument::None, 0},
    {"recursive", Argument::None, 'r'},
    {"dereference", Argument::None, 'L'},
    {"one-file-system", Argument::None, 'x'},
    {"help", Argument::None, 'h'},
    {"version", Argument::None, 0},
};

// Each letter here needs an entry in LongOptions with that key, from which parseOptions() gets the
// long name.
constexpr QByteArrayView ShortOptions = "hjqwzrLx";

// The long option that text names: its whole name, or a beginning that only one name has.
// Null with why set when there is none, or more than one.
const LongOption *longOption(QByteArrayView name, QByteArrayView typed, QString &why)
{
    std::vector<const LongOption *> matches;
    for (const LongOption &option : LongOptions) {
        const QByteArrayView candidate(option.name);
        // A whole name wins at once, even over longer names that might begin with it.
        if (candidate == name)
            return &option;
        // "--sta" matches only status; "--st" matches status and strict, and is refused with both
        // listed.
        if (candidate.startsWith(name))
            matches.push_back(&option);
    }
    if (matches.size() == 1)
        return matches.front();
    if (matches.empty()) {
        // typed is the argument as given, with its dashes and any "=" and value, while name is
        // only the part compared.
        why = QStringLiteral("unrecognized option '%1'").arg(QString::fromUtf8(typed));
        return nullptr;
    }
    why = QStringLiteral("option '%1' is ambiguous; possibilities:").arg(QString::fromUtf8(typed));
    for (const LongOption *option : matches)
        why += QStringLiteral(" '--%1'").arg(QLatin1String(option->name));
    return nullptr;
}

} // namespace

Options parseOptions(const QList<QByteArray> &arguments)
{
    Options options;
    // Later messages are dropped, so the order of the checks decides which mistake the user reads.
    auto fail = [&](const QString &message) {
        if (!options.usageError)
            options.error = message;
        options.usageError = true;
    };

    bool create = false;
    // Holds the long spelling even for -w. It matters only if --create is given too, before or
    // after it, so it is judged after the scan.
    const char *verifyOnly = nullptr; // the first option given that only verifying knows
    // One option, by its short key or its long name; value is its argument. False: the scan ends
    // (--help, --version).
    auto take = [&](char key, const char *name, const QByteArray &value) {
        const QByteArrayView option(name ? QByteArrayView(name) : QByteArrayView());
        // Help and version end the scan at once: what follows is not read, the checks after the
        // scan are skipped, and a mistake found before stays in usageError.
        if (key == 'h' || option == "help") {
            options.action = Options::Action::Help;
            return false;
        }
        if (option == "version") {
            options.action = Options::Action::Version;
            return false;
        }
        if (option == "create")
            create = true;
        else if (option == "md5sum")
            options.md5sum = true;
        else if (option == "tag")
            options.tag = true;
        else if (key == 'q')
            options.quiet = true;
        // As in md5sum, the last of --status and --warn counts.
        else if (option == "status") {
            options.status = true;
            options.warn = false;
            verifyOnly = verifyOnly ? verifyOnly : "--status";
        } else if (key == 'w') {
            options.warn = true;
            options.status = false;
            verifyOnly = verifyOnly ? verifyOnly : "--warn";
        } else if (option == "strict") {
            // A line that is not in md5sum's format makes the status 1 here in any case.
            verifyOnly = verifyOnly ? verifyOnly : "--strict";
        } else if (option == "ignore-missing") {
            options.ignoreMissing = true;
            verifyOnly = verifyOnly ? verifyOnly : "--ignore-missing";
        } else if (key == 'z')
            options.zero = true;
        else if (option == "no-progress")
            options.progress = false;
        else if (key == 'r')
            options.recursive = true;
        else if (key == 'L')
            options.followLinks = true;
        else if (key == 'x')
            options.oneFileSystem = true;
        else if (key == 'j') {
            // Set even when the number is refused; jobs then keeps the value it had.
            options.jobsGiven = true;
            if (!parseJobs(value, options.jobs))
                fail(QStringLiteral("the number of files at a time must be a whole number "
                                    "from 1 on, not '%1'")
                         .arg(QString::fromUtf8(value)));
        }
        return true;
    };

    // Options and operands in any order; "--" ends the options; "-" is an operand.
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument.startsWith("--")) {
            // For "--jobs=4" equals is 6, so the name is the 4 bytes from 2 on and the value
            // starts at 7. Without "=" the name runs to the argument's end.
            const qsizetype equals = argument.indexOf('=');
            const QByteArrayView name =
                QByteArrayView(argument).sliced(2, (equals < 0 ? argument.size() : equals) - 2);
            QString why;
            const LongOption *option = longOption(name, argument, why);
            if (!option) {
                fail(why);
                continue;
            }
            QByteArray value;
            // An "=" with nothing after it counts as an argument too, so "--quiet=" is refused.
            if (option->argument == Argument::None && equals >= 0) {
                fail(QStringLiteral("option '--%1' doesn't allow an argument")
                         .arg(QLatin1String(option->name)));
                continue;
            }
            if (option->argument == Argument::Required) {
                if (equals >= 0) {
                    value = argument.mid(equals + 1);
                } else if (i + 1 < arguments.size()) {
                    // The next argument is taken whatever it looks like, even "--" or another
                    // option, and the step keeps the scan from reading it again.
                    value = arguments[++i];
                } else {
                    fail(QStringLiteral("option '--%1' requires an argument")
                             .arg(QLatin1String(option->name)));
                    continue;
                }
            }
            if (!take(option->key, option->name, value))
                return options;
            continue;
        }
        // An empty argument is an operand as well; the size test also keeps at(0) from reading
        // past it.
        if (argument.size() < 2 || argument.at(0) != '-') {
            options.operands.push_back(argument);
            continue;
        }
        // Short options, bundled: -qj2, -q -j 2.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const char key = argument.at(at);
            if (!ShortOptions.contains(key)) {
                fail(QStringLiteral("invalid option -- '%1'")
                         .arg(QString::fromUtf8(argument.mid(at, 1))));
                // The letters after a bad one are still read, so "-?h" ends in the help action,
                // with usageError set.
                continue;
            }
            const char *name = nullptr;
            // No two entries share a key, so this finds the one long name, and -w and --warn reach
            // take() with the same key and name.
            for (const LongOption &option : LongOptions)
                name = option.key == key ? option.name : name;
            QByteArray value;
            // In "-qj2" the j is at 2 and the rest, "2", is its value; in "-qj" the next argument
            // is. Either way at then moves to the end, so that the value is not read as more
            // letters.
            if (key == 'j') {
                if (at + 1 < argument.size()) {
                    value = argument.mid(at + 1);
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i];
                } else {
                    fail(QStringLiteral("option requires an argument -- 'j'"));
                    break;
                }
                at = argument.size();
            }
            if (!take(key, name, value))
                return options;
        }
    }
    // Arguments are left here only when "--" ended the loop; they are operands even with a "-" in
    // front.
    for (; i < arguments.size(); ++i)
        options.operands.push_back(arguments[i]);
    // A mistake in the scan hides those of the combination, and action is not set to Create then.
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
            // The first operand is the list to write, the rest is what goes into it: "--create L a
            // b" leaves a and b in operands. The name is copied before the erase moves the others
            // down.
            options.list = options.operands.front();
            options.operands.erase(options.operands.begin());
        }
    } else if (options.operands.empty()) {
        fail(QStringLiteral("no list to verify"));
    }
    // This and the tests below run even after a failure above, but the first message stays: "-r"
    // alone says that there is no list to verify, not that -r needs --create.
    if (options.tag && !(create && options.md5sum))
        fail(QStringLiteral("--tag is meaningful only with --md5sum --create"));
    if (options.recursive && !create)
        fail(QStringLiteral("-r is meaningful only with --create"));
    // With both given wrongly, -L is the one named, as it comes first.
    for (const auto &[given, name] :
         {std::pair{options.followLinks, "-L"}, std::pair{options.oneFileSystem, "-x"}}) {
        if (given && !(create && options.recursive))
            fail(QStringLiteral("%1 is meaningful only with --create -r").arg(QLatin1String(name)));
    }
    return options;
}

QByteArray helpText(PathStyle style)
{
    // The options are listed by hand, so a new entry in LongOptions needs its lines here.
    const QByteArray common = QByteArrayLiteral(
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
        "written, the program runs short of threads or memory, or the command line is wrong.\n");
    if (style == PathStyle::Posix)
        return common + "A signal (Ctrl-C) ends the program by that signal.\n";
    // "Such a mistake" points back to the wrong command line at the end of common, so this
    // sentence must follow it directly.
    return common +
           "A pattern that matches nothing is such a mistake.\n"
           "\n"
           "Paths are shown as Windows writes them, with \"\\\" between folders, nothing doubled.\n"
           "\"*\" and \"?\" in the last part of a LIST or FILE are expanded here, as cmd does not.\n"
           "In a console window the text is Unicode; to a file or a pipe it is UTF-8.\n"
           "Ctrl+C ends the program at once (exit code -1073741510), except while a list is\n"
           "written, which is finished first. The manual: quorvid-check.txt beside the program.\n";
}

QByteArray versionText()
{
    // Both lines end in a newline, so the text can be printed as it is.
    return QByteArrayLiteral("quorvid-check (") + Identity::ProductName + ") " +
           Identity::ProductVersion + "\nMade by " + Identity::Maker + ".\n";
}
