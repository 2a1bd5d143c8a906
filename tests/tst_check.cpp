/*
 * Runs the command-line checker as a child process and compares its output, messages and exit
 * status with what known lists and files should yield. A new temporary folder with a few known
 * files is made before each test function and data row, and expected texts name it DIR until a
 * helper puts in the real path. Other tests call the program's functions directly, set the
 * window's grid code beside the command line, or take md5sum, find and the shell as independent
 * judges. A small pseudo-terminal class lets signal and progress tests act like a user at a
 * keyboard; many such cases are POSIX ones and skipped on Windows.
 */
#include "Identity.h"
#include "check/Md5sumList.h"
#include "check/ShownName.h"
#include "check/Wildcards.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "listfile/ListCommands.h"
#include "listfile/ListFile.h"
#include "platform/FileDialogs.h"
#include "support/FakeChooser.h"
#include "support/Md5Oracles.h"
#include "support/TestFiles.h"
#include "files/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#endif
#include <unistd.h>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Makes the type known to QVariant, in which Qt Test stores the cells of its data tables.
Q_DECLARE_METATYPE(PathStyle)

namespace {

// Paths as the system's users type and read them: on Windows with "\\", as in C:\\data\\a.txt
// and sub\\x.txt, the way a cmd user writes them.
QByteArray typed(QByteArray text)
{
#ifdef Q_OS_WIN
    // The replacement is made for each slash in the text, not just in paths, so expected messages
    // that contain a slash elsewhere change as well.
    text.replace('/', '\\');
#endif
    return text;
}

// MD5 of "hello" and of "hello!", written as a list keeps them.
const QByteArray Hello = "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92";
const QByteArray HelloBang = "5A:8D:D3:AD:07:56:A9:3D:ED:72:B8:23:B1:9D:D8:77";
// File-scope objects are initialised from top to bottom, so this has to stay below Hello. It
// serves both as a fingerprint in the wrong case and, without its colons, as the digits of an
// md5sum line.
const QByteArray HelloLower = Hello.toLower();

// The result of a child process. A status of -1 stands for a run without an exit code of its own,
// which is why tests that merely compare two runs also check that the status is a real one.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// QProcess takes text, so the bytes are decoded here and encoded again when the child starts. A
// name that is no valid text in the system's encoding would not survive that; such names reach the
// program through a folder operand or a list.
QStringList argumentsOf(const QByteArrayList &args)
{
    QStringList list;
    for (const QByteArray &arg : args)
        list << QFile::decodeName(arg);
    return list;
}

// Starts the program and returns at once, so that a test can act while it runs. Without a folder
// the child inherits the current one, which matters for relative operands. The caller keeps the
// process object alive.
QProcess *startCheck(QProcess &process, const QByteArrayList &args, const QByteArray &folder = {})
{
    process.setProgram(QString::fromUtf8(QUORVID_CHECK));
    process.setArguments(argumentsOf(args));
    if (!folder.isEmpty())
        process.setWorkingDirectory(QFile::decodeName(folder));
    // Reasons come from strerror(): the same words on every machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.start();
    return &process;
}

Run finished(QProcess &process, const QByteArray &input, int timeoutMs)
{
    // Closing the channel after the write gives the child an end of file once the input has gone
    // through. Without it a run that reads its list from standard input would wait until the
    // timeout.
    process.write(input);
    process.closeWriteChannel();
    // A run that does not end in time, or ends by a signal, has status -1, and what it wrote.
    Run run;
    // The output is fetched after the wait whatever its outcome, so a run that hangs still shows
    // in the failure message how far it came.
    const bool ended = process.waitForFinished(timeoutMs);
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (ended && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    return run;
}

// The input goes to standard input, which is closed after it.
Run check(const QByteArrayList &args, const QByteArray &folder = {}, const QByteArray &input = {})
{
    // The process object is local: if the two minutes run out, its destructor kills the child, so
    // a hanging run does not outlive the test.
    QProcess process;
    startCheck(process, args, folder);
    return finished(process, input, 120000);
}

#ifndef Q_OS_WIN
Run md5sum(const QByteArrayList &args, const QByteArray &folder, const QByteArray &input = {})
{
    // Goes through the shared helper for md5sum and copies its result to the local type, so both
    // programs' runs can be compared field by field.
    const Md5sumRun run = runMd5sum(argumentsOf(args), QFile::decodeName(folder), input);
    return Run{run.status, run.out, run.err};
}
#endif

#ifndef Q_OS_WIN
// A POSIX shell script in folder (or one of program, such as bash), with the program as $QC.
Run shell(const QByteArray &script, const QByteArray &folder,
          const QString &program = QStringLiteral("/bin/sh"))
{
    // The script finds the program through $QC, so no path needs quoting inside it. The
    // environment is otherwise inherited, and standard input is empty and closed.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QC"), QString::fromUtf8(QUORVID_CHECK));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QFile::decodeName(folder));
    process.start(program, {QStringLiteral("-c"), QString::fromUtf8(script)});
    return finished(process, {}, 120000);
}
#endif

// Builds the closing line of a verification. The words do not change with the numbers: one file
// gives "1 OK, 0 NOK, 0 not checked".
QByteArray summary(int ok, int nok, int notChecked)
{
    return QByteArray::number(ok) + " OK, " + QByteArray::number(nok) + " NOK, " +
           QByteArray::number(notChecked) + " not checked\n";
}

// Hidden and system entries are included, so a leftover temporary file, a FIFO or a dangling link
// counts too. Sorting by name makes two snapshots of an unchanged folder equal.
QStringList entriesOf(const QByteArray &folder)
{
    return QDir(QFile::decodeName(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// A name shown escaped (its line marked by a leading backslash) as it is. md5sum -c escapes only
// names with a line break; we escape those with a backslash too.
#ifndef Q_OS_WIN
QByteArray unescapedLine(const QByteArray &line)
{
    // Without the mark in front a backslash is an ordinary byte of the name, so the line must be
    // returned untouched.
    if (!line.startsWith('\\'))
        return line;
    QByteArray plain;
    for (qsizetype i = 1; i < line.size(); ++i) {
        // Example: the marked line "\OK  a\nb" becomes "OK  a", a real line break and "b". Any
        // byte other than n and r stands for itself after a backslash, which turns a doubled one
        // into one. A backslash at the very end has no partner and is kept.
        if (line.at(i) == '\\' && i + 1 < line.size()) {
            const char next = line.at(++i);
            plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            plain += line.at(i);
        }
    }
    return plain;
}
#endif

// md5sum -c's words for a row, and ours, as one form: "OK NAME" or "NOK NAME".
#ifndef Q_OS_WIN
QByteArrayList verdictsOfMd5sum(const QByteArray &out)
{
    QByteArrayList verdicts;
    for (QByteArray line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        // Unescaping has to follow the split: done earlier, a line break inside a name would look
        // like the end of a line and cut one verdict in two.
        line = unescapedLine(line);
        // The lengths cut off are those of the endings: 4 for ": OK", 21 for ": FAILED open or
        // read", 8 for ": FAILED". A line with none of them is kept with "? " in front, so it
        // shows up as a difference and is not lost.
        if (line.endsWith(": OK"))
            verdicts << "OK " + line.chopped(4);
        else if (line.endsWith(": FAILED open or read"))
            verdicts << "NOK " + line.chopped(21);
        else if (line.endsWith(": FAILED"))
            verdicts << "NOK " + line.chopped(8);
        else
            verdicts << "? " + line;
    }
    return verdicts;
}
#endif

#ifndef Q_OS_WIN
QByteArrayList verdictsOfOurs(const QByteArray &out)
{
    // The dot must match line breaks as well, because an unescaped name can contain them. The
    // reasons are spelled out, so a line with other words fails to match and comes out as unknown.
    static const QRegularExpression nok(QStringLiteral(
        "^NOK (.*): (the file has changed|the file is missing|the file cannot be read: .*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    QByteArrayList verdicts;
    for (QByteArray line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        line = unescapedLine(line);
        const QRegularExpressionMatch match = nok.match(QString::fromLocal8Bit(line));
        // The good lines have two blanks after OK, so the name starts at the fifth byte, in the
        // same column as after "NOK ".
        if (line.startsWith("OK  "))
            verdicts << "OK " + line.mid(4);
        else if (match.hasMatch())
            verdicts << "NOK " + match.captured(1).toLocal8Bit();
        else
            verdicts << "? " + line;
    }
    return verdicts;
}
#endif

// The line numbers that md5sum -c --warn calls improperly formatted, or that we do not check:
// the first number in each message that pattern matches.
#ifndef Q_OS_WIN
QList<int> badLines(const QByteArray &err, const QString &pattern)
{
    // The pattern has to hold the line number in its first group. Numbers are returned in the
    // order of the messages, so comparing two results also compares that order.
    const QRegularExpression bad(pattern);
    QList<int> lines;
    for (const QByteArray &line : err.split('\n')) {
        const QRegularExpressionMatch match = bad.match(QString::fromLocal8Bit(line));
        if (match.hasMatch())
            lines << match.captured(1).toInt();
    }
    return lines;
}
#endif

#ifndef Q_OS_WIN
QList<int> badLinesOfMd5sum(const QByteArray &err)
{
    // Matches the tail of messages such as "md5sum: sums: 2: improperly formatted MD5 checksum
    // line".
    return badLines(err, QStringLiteral(": (\\d+): improperly formatted MD5 checksum line$"));
}
#endif

#ifndef Q_OS_WIN
QList<int> badLinesOfOurs(const QByteArray &err)
{
    return badLines(err, QStringLiteral(": line (\\d+) is not a line of md5sum's format$"));
}
#endif

#ifndef Q_OS_WIN
// A bash script on a pseudo-terminal of its own, as a user runs it in a terminal window: the
// terminal is the controlling one of the script's session and its processes are the foreground
// group, so a Ctrl-C typed there interrupts them all. Signals start at their defaults.
class TerminalShell
{
public:
    // If a step in the parent fails, m_pid stays below 1 and started() says false; a test has to
    // ask before it types or waits. Failures in the child show later, as exit status 127.
    TerminalShell(const QByteArray &script, const QByteArray &folder)
    {
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test program
        // itself, which a Ctrl-C typed below would then hit too.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        // ptsname() returns a buffer that the next call may overwrite, so the name is copied.
        const QByteArray slave = ::ptsname(m_master);
        // Everything the child needs, made before fork: after it only async-signal-safe calls.
        const QByteArray check = "QC=" + QByteArray(QUORVID_CHECK);
        const char *const argv[] = {"bash", "--norc", "--noprofile", "-c", script.constData(),
                                    nullptr};
        // The child gets these three variables and nothing else, so settings of the user who runs
        // the tests cannot change what bash does.
        const char *const envp[] = {"LC_ALL=C", "PATH=/usr/bin:/bin", check.constData(),
                                    nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setsid();
            // The order counts: setsid() has just made the child the leader of a new session
            // without a terminal, which TIOCSCTTY requires. Opening the slave before that would
            // leave the child in the old session.
            const int fd = ::open(slave.constData(), O_RDWR);
            if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0 || ::chdir(folder.constData()) != 0)
                ::_exit(127);
            // Standard input, output and error all go to the terminal, so the tests read one mixed
            // stream.
            for (int target = 0; target < 3; ++target)
                ::dup2(fd, target);
            // Ignored signals stay ignored across exec. If the tests themselves were started with
            // SIGINT ignored, as for a background job, the typed Ctrl-C would otherwise have no
            // effect in the shell.
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
                ::signal(signal, SIG_DFL);
            // The signal mask is inherited across exec too, so it is emptied: a blocked signal
            // would stay pending for the shell and its children.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve("/bin/bash", const_cast<char *const *>(argv),
                     const_cast<char *const *>(envp));
            ::_exit(127);
        }
    }

    ~TerminalShell()
    {
        // The negative number addresses the process group, whose id is the shell's pid since
        // setsid(), so a program started by the script goes as well. After waitForEnd() has
        // collected the shell nothing may be sent, because the system can give that number to
        // another process.
        if (m_pid > 0 && !m_ended) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    bool started() const { return m_pid > 0; }
    // A reference to the growing buffer. It changes with each read, so a caller that needs a fixed
    // state has to copy it.
    const QByteArray &output() const { return m_output; }

    // Writing to the master side acts like a keyboard: the byte 03 is turned by the terminal into
    // SIGINT for the foreground process group.
    void type(const QByteArray &keys)
    {
        // A key that does not reach the terminal shows in the output the test waits for.
        [[maybe_unused]] const ssize_t written =
            ::write(m_master, keys.constData(), size_t(keys.size()));
    }

    // Reads the terminal until its output holds text.
    bool waitFor(const QByteArray &text, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains(text)) {
            // Waits in slices of 100 ms so that the clock is looked at regularly. When the
            // terminal ends, the text is looked for once more, since the last bytes may have
            // brought it.
            if (clock.elapsed() > timeoutMs || !readSome(100))
                return m_output.contains(text);
        }
        return true;
    }

    // Reads what the terminal shows within about timeoutMs.
    void readFor(int timeoutMs) { readSome(timeoutMs); }

    // Reads the terminal until the shell ends; its wait status, or -1 after the timeout.
    int waitForEnd(int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() <= timeoutMs) {
            int status = 0;
            // WNOHANG keeps the loop turning, and the reading between the looks keeps the
            // terminal's buffer from filling up, which would block the shell in a write and keep
            // it from ending.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                // Collects what was written just before the end. The loop stops when reading
                // fails, which on Linux happens once the last holder of the slave side has closed
                // it.
                while (readSome(0)) {
                }
                return status;
            }
            readSome(20);
        }
        return -1;
    }

private:
    // False at the terminal's end (every other side closed).
    bool readSome(int timeoutMs)
    {
        pollfd poll{m_master, POLLIN, 0};
        // Nothing to read within the time, or an interrupted wait, is not the end of the terminal
        // and counts as true.
        if (::poll(&poll, 1, timeoutMs) <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // On Linux reading the master gives the error EIO, not an end of file, when the slave side
        // is closed everywhere. Both cases come out as false.
        if (n <= 0)
            return false;
        m_output.append(buffer, n);
        return true;
    }

    int m_master = -1;
    // The pid is -1 until fork has succeeded, and m_ended turns true once the shell was waited
    // for. The destructor needs both to know whether there is still something to kill.
    pid_t m_pid = -1;
    bool m_ended = false;
    QByteArray m_output;
};
#endif

// Sparse files: gigabytes to digest without disk space, so a run is still busy when a test acts.
#ifndef Q_OS_WIN
QByteArray writeSparse(const QByteArray &path, qint64 size)
{
    // Growing an empty file leaves a hole that reads as zero bytes but takes no blocks. An empty
    // result means that the file system refused the size, and the callers check for that.
    QFile file(QFile::decodeName(writeFile(path, "")));
    return file.resize(size) ? path : QByteArray();
}
#endif

// Whether process pid has a file open whose path starts with prefix.
#ifndef Q_OS_WIN
bool hasOpen(qint64 pid, const QByteArray &prefix)
{
    // On Linux this folder has one link per open descriptor, pointing at the file. If the process
    // has ended there are no entries and the answer is false, so a caller that polls simply times
    // out.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
    for (const QString &fd : entries) {
        if (QFile::encodeName(QFile::symLinkTarget(fds + u'/' + fd)).startsWith(prefix))
            return true;
    }
    return false;
}
#endif

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void verify_data();
    void verify();
    void quietPrintsOnlyNokLines();
    void exitStatus_data();
    void exitStatus();
    void helpAndVersion();
    void namesAsEachSystemWritesThem_data();
    void namesAsEachSystemWritesThem();
    void md5sumNamesTravel_data();
    void md5sumNamesTravel();
    void wildcardsMatchAsWindowsMatches_data();
    void wildcardsMatchAsWindowsMatches();
    void wildcardsExpandOnWindows_data();
    void wildcardsExpandOnWindows();

    void createWritesWhatLoadReads();
    void createRefuses_data();
    void createRefuses();
    void createKeepsNonUtf8Names();
    void createReportsWhatTheWriterRefuses();
    void windowListChecksOnCommandLine();

    void md5sumListPassesMd5sumCheck();
    void md5sumOutputChecks();
    void md5sumLinesNotInFormatAreNotChecked();

    void sameResultsWhateverTheThreads();
    void sameResultsWhateverTheWindow_data();
    void sameResultsWhateverTheWindow();
    void interruptLeavesNothing_data();
    void interruptLeavesNothing();
    void progressOnlyOnTerminal();
    void signalsAsShellsExpect_data();
    void threadShortageIsAnError();
    void fewDescriptorsStillVerify();

    void agreesWithMd5sum_data();
    void agreesWithMd5sum();
    void md5sumLinesAsMd5sumReadsThem_data();
    void md5sumLinesAsMd5sumReadsThem();
    void createLeavesTheListOut_data();
    void createLeavesTheListOut();
    void standardStreams();
    void progressCountsBytesOfALargeFile();
    void listsThatWaitNeverEndOrGrowTooLarge_data();
    void listsThatWaitNeverEndOrGrowTooLarge();
    void signalsAsShellsExpect();
    void createTreeAsFindListsIt_data();
    void createTreeAsFindListsIt();
    void createTreeInOurFormat_data();
    void createTreeInOurFormat();
    void createTreeRefusesAnUnreadableFolder();
    void unreadableFileReasonAsTheWindowSaysIt();

    void unfinishedSaveIsToldAndKept_data();
    void unfinishedSaveIsToldAndKept();
    void killedCreateLeavesTheOldListWhole();
    void namesOnTerminalAreShownNotObeyed();

private:
    // The result is in the form that the system's users type, so it can serve both to make a file
    // and as the text expected in messages.
    QByteArray path(const QByteArray &name) const { return typed(m_folder + '/' + name); }
    // text with its paths typed, DIR standing for the test's folder; in a line marked as escaped
    // (a leading backslash) the folder's backslashes are doubled.
    QByteArray withFolder(const QByteArray &text) const
    {
        // The separators are converted before DIR is replaced, and line by line, because whether
        // the folder's backslashes need doubling depends on the mark at the start of that line. On
        // POSIX the folder normally holds no backslash and just goes in.
        QByteArrayList lines = typed(text).split('\n');
        for (QByteArray &line : lines)
            line.replace("DIR", line.startsWith('\\') ? QByteArray(m_folder).replace("\\", "\\\\")
                                                      : m_folder);
        return lines.join('\n');
    }

    // Owns the scratch folder. Assigning a new one destroys the old object, which removes the
    // previous folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_folder;
};

// Qt Test calls this before each test function and again before each of its data rows, so a test
// may change or delete these files freely. Here a.txt holds five bytes and e.txt none, which the
// byte totals expected later depend on.
void TestCheck::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = typed(QFile::encodeName(m_dir->path()));
    writeFile(path("a.txt"), "hello");
    writeFile(path("e.txt"), "");
    QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("sub"))));
#ifndef Q_OS_WIN // a FIFO and a link loop are POSIX cases
    // Nobody ever opens the FIFO for writing, so a program that opened it like a file would hang.
    // The link points to itself, which makes opening it fail with ELOOP even for root.
    QCOMPARE(::mkfifo(path("fifo").constData(), 0600), 0);
    QCOMPARE(::symlink("loop", path("loop").constData()), 0);
#endif
}

// Each row: the list's bytes; the lines printed with "DIR" for the list's folder; the status.
void TestCheck::verify_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("summary");

    // A line is the fingerprint, a plus sign, the bare name and CR LF. The names are looked up
    // beside the list, so a.txt is reported with the list's folder in front.
    QTest::addRow("every row OK") << Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n"
                                  << QByteArray("OK  DIR/a.txt\nOK  DIR/e.txt\n") << 0
                                  << summary(2, 0, 0);
    // The same file twice with different fingerprints: rows are judged one by one, in the list's
    // order, and one bad row makes the status 1.
    QTest::addRow("changed") << EmptyFileFingerprint + "+a.txt\r\n" + Hello + "+a.txt\r\n"
                             << QByteArray("NOK DIR/a.txt: the file has changed\nOK  DIR/a.txt\n")
                             << 1 << summary(1, 1, 0);
    // The comparison is exact, so the right digest in small letters does not pass.
    QTest::addRow("lower case is changed")
        << HelloLower + "+a.txt\r\n"
        << QByteArray("NOK DIR/a.txt: the file has changed\n") << 1 << summary(0, 1, 0);
    // What stands before the first plus sign is the fingerprint with any blank in it, and "...92 "
    // is not "...92".
    QTest::addRow("trailing blank is changed")
        << Hello + " +a.txt\r\n"
        << QByteArray("NOK DIR/a.txt: the file has changed\n") << 1 << summary(0, 1, 0);
    QTest::addRow("missing") << Hello + "+gone.txt\r\n"
                             << QByteArray("NOK DIR/gone.txt: the file is missing\n") << 1
                             << summary(0, 1, 0);
    // A missing folder on the way is reported in the same words as a missing file, not as an error
    // of the run.
    QTest::addRow("folder missing")
        << Hello + "+nowhere/a.txt\r\n"
        << QByteArray("NOK DIR/nowhere/a.txt: the file is missing\n") << 1 << summary(0, 1, 0);
    QTest::addRow("cannot be read")
        << Hello + "+loop\r\n"
        << QByteArray("NOK DIR/loop: the file cannot be read: Too many levels of symbolic links\n")
        << 1 << summary(0, 1, 0);
    QTest::addRow("folder is not a regular file")
        << Hello + "+sub\r\n"
        << QByteArray("NOK DIR/sub: not a regular file\n") << 1 << summary(0, 1, 0);
    // The fingerprint is that of no bytes at all, so a program that took the FIFO for an empty
    // file would call it OK.
    QTest::addRow("FIFO is not a regular file")
        << EmptyFileFingerprint + "+fifo\r\n"
        << QByteArray("NOK DIR/fifo: not a regular file\n") << 1 << summary(0, 1, 0);
    QTest::addRow("no fingerprint")
        << QByteArray("+a.txt\r\n") << QByteArray("NOK DIR/a.txt: the row has no fingerprint\n")
        << 1 << summary(0, 1, 0);
    // The row has neither fingerprint nor name, so its path is the list's folder itself. The kind
    // of file is complained about first, before the empty fingerprint.
    QTest::addRow("empty line: the bare folder")
        << QByteArray("\r\n") << QByteArray("NOK DIR/: not a regular file\n") << 1
        << summary(0, 1, 0);
    // A CR alone ends a row as well, and the last row counts even if nothing ends it.
    QTest::addRow("lone CR and no last line end")
        << Hello + "+a.txt\r" + EmptyFileFingerprint + "+e.txt"
        << QByteArray("OK  DIR/a.txt\nOK  DIR/e.txt\n") << 0 << summary(2, 0, 0);
    // LF alone does not end a row in this format. The text splits at its first plus sign, and the
    // name is the whole rest, line breaks and second fingerprint included. Such a name is printed
    // escaped.
    QTest::addRow("LF lines are one row")
        << Hello + "+a.txt\n" + EmptyFileFingerprint + "+e.txt\n"
#ifdef Q_OS_WIN
        // Only a name with a line break is escaped on Windows, md5sum's way; no Windows name
        // holds one, which Windows says in its words (ERROR_INVALID_NAME, 123).
        << "\\NOK DIR\\\\a.txt\\n" + EmptyFileFingerprint + "+e.txt\\n: the file cannot be read: " +
               systemErrorText(WindowsErrorBase + 123).toUtf8() + '\n'
#else
        << "\\NOK DIR/a.txt\\n" + EmptyFileFingerprint + "+e.txt\\n: the file is missing\n"
#endif
        << 1 << summary(0, 1, 0);
    // The byte 1A ends the text, so the row for "gone" behind it is not read: no line for it and a
    // count of one.
    QTest::addRow("0x1A ends the list") << Hello + "+a.txt\r\n\x1A" + "+gone\r\n"
                                        << QByteArray("OK  DIR/a.txt\n") << 0 << summary(1, 0, 0);
    // A list that lost its rows must not pass a scheduled check.
    QTest::addRow("empty list") << QByteArray() << QByteArray() << 1
                                << "quorvid-check: DIR/week.fpt: the list holds no rows\n" +
                                       summary(0, 0, 0);
    // With 1A in front there are no rows left, which must give the same message and status 1 as an
    // empty list.
    QTest::addRow("0x1A at the start") << QByteArray("\x1A" + Hello + "+a.txt\r\n") << QByteArray()
                                       << 1
                                       << "quorvid-check: DIR/week.fpt: the list holds no rows\n" +
                                              summary(0, 0, 0);
    // The first plus sign separates, later ones belong to the name: the file is "a+b.txt".
    QTest::addRow("plus in a name") << Hello + "+a+b.txt\r\n"
                                    << QByteArray("OK  DIR/a+b.txt\n") << 0 << summary(1, 0, 0);
}

void TestCheck::verify()
{
#ifdef Q_OS_WIN
    if (const QByteArrayView tag(QTest::currentDataTag()); tag == "cannot be read" || tag == "FIFO is not a regular file")
        QSKIP("POSIX case: FIFOs and link loops");
#endif
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, expected);
    QFETCH(int, status);
    QFETCH(QByteArray, summary);
    // Written for one of the data rows; the others do not name it, so it has no effect on them.
    writeFile(path("a+b.txt"), "hello");

    writeFile(path("week.fpt"), list);

    // The list is given by its full path and no working folder, so the names can only be found
    // through the list's own folder.
    const Run run = check({path("week.fpt")});
    QCOMPARE(run.out, withFolder(expected));
    QCOMPARE(run.err, withFolder(summary));
    QCOMPARE(run.status, status);
}

void TestCheck::quietPrintsOnlyNokLines()
{
    // Three rows: good, without a fingerprint, good. Quiet mode has to drop the good lines and the
    // closing counts, but not the status 1.
    writeFile(path("week.fpt"), Hello + "+a.txt\r\n+e.txt\r\n" + Hello + "+a.txt\r\n");
    const Run run = check({"--quiet", path("week.fpt")});
    QCOMPARE(run.out, "NOK " + path("e.txt") + ": the row has no fingerprint\n");
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 1);

    // With nothing wrong quiet mode prints nothing whatever, which is what a scheduled job relies
    // on. The short option has to do the same as the long one.
    writeFile(path("good.fpt"), Hello + "+a.txt\r\n");
    const Run good = check({"-q", path("good.fpt")});
    QCOMPARE(good.out, QByteArray());
    QCOMPARE(good.err, QByteArray());
    QCOMPARE(good.status, 0);
}

void TestCheck::exitStatus_data()
{
    // Standard output and standard error are expected apart, so a message that goes to the wrong
    // one fails. DIR stands for the test's folder in arguments and texts alike.
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::addRow("all OK") << QByteArrayList{"DIR/good.fpt"} << 0 << QByteArray("OK  DIR/a.txt\n")
                            << summary(1, 0, 0);
    QTest::addRow("a row NOK") << QByteArrayList{"DIR/good.fpt", "DIR/bad.fpt"} << 1
                               << QByteArray("OK  DIR/a.txt\nNOK DIR/e.txt: the file has changed\n")
                               << summary(1, 1, 0);
    // A list that cannot be read gives status 2, which outranks the 1 for a changed file. The next
    // list is still verified and counted.
    QTest::addRow("list missing, the other still checked")
        << QByteArrayList{"DIR/gone.fpt", "DIR/bad.fpt"} << 2
        << QByteArray("NOK DIR/e.txt: the file has changed\n")
        << "quorvid-check: DIR/gone.fpt: No such file or directory\n" + summary(0, 1, 0);
    QTest::addRow("list's folder missing")
        << QByteArrayList{"DIR/nowhere/week.fpt"} << 2 << QByteArray()
        << "quorvid-check: DIR/nowhere/week.fpt: No such file or directory\n" + summary(0, 0, 0);
    QTest::addRow("list is a folder")
        << QByteArrayList{"DIR/sub"} << 2 << QByteArray()
        << "quorvid-check: DIR/sub: Is a directory\n" + summary(0, 0, 0);
    // Errors in the command line end the run before any list is opened, so there is a hint to
    // --help and no line of counts.
    QTest::addRow("no list") << QByteArrayList{} << 2 << QByteArray()
                             << QByteArray("quorvid-check: no list to verify\n"
                                           "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("unknown option") << QByteArrayList{"--fast", "DIR/good.fpt"} << 2 << QByteArray()
                                    << QByteArray("quorvid-check: unrecognized option '--fast'\n"
                                                  "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("no threads")
        << QByteArrayList{"-j", "0", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: the number of files at a time must be a whole number "
                      "from 1 on, not '0'\nTry 'quorvid-check --help' for more.\n");
    QTest::addRow("-j without its number")
        << QByteArrayList{"DIR/good.fpt", "-j"} << 2 << QByteArray()
        << QByteArray("quorvid-check: option requires an argument -- 'j'\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("create without files")
        << QByteArrayList{"--create", "DIR/new.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: --create needs a list and at least one file or folder\n"
                      "Try 'quorvid-check --help' for more.\n");
    // A list named without a folder gives names without one, and the counts of both lists are
    // added up in a single line.
    QTest::addRow("list in the current folder")
        << QByteArrayList{"good.fpt", "bad.fpt"} << 1
        << QByteArray("OK  a.txt\nNOK e.txt: the file has changed\n") << summary(1, 1, 0);
    // After "--" an argument that looks like an option is the name of a list, here one that does
    // not exist.
    QTest::addRow("-- ends the options")
        << QByteArrayList{"--", "-j4"} << 2 << QByteArray()
        << "quorvid-check: -j4: No such file or directory\n" + summary(0, 0, 0);
    QTest::addRow("-j4 --jobs=2 --no-progress")
        << QByteArrayList{"-j4", "--jobs=2", "--no-progress", "DIR/good.fpt"} << 0
        << QByteArray("OK  DIR/a.txt\n") << summary(1, 0, 0);
    // Options as getopt_long reads them.
    QTest::addRow("bundled -qj2 and --qui")
        << QByteArrayList{"-qj2", "DIR/bad.fpt", "--qui", "--jobs", "1"} << 1
        << QByteArray("NOK DIR/e.txt: the file has changed\n") << QByteArray();
    // Options may follow the operands, and an abbreviation is enough if no other option starts
    // like it.
    QTest::addRow("--jobs=N and an option after the lists")
        << QByteArrayList{"DIR/good.fpt", "--jobs=3", "--no-prog"} << 0
        << QByteArray("OK  DIR/a.txt\n") << summary(1, 0, 0);
    // The same words on every system, never the program's path.
    QTest::addRow("unknown short option")
        << QByteArrayList{"-qk", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: invalid option -- 'k'\n"
                      "Try 'quorvid-check --help' for more.\n");
    // The message gives the option's full name, although the abbreviation "--qui" was typed.
    QTest::addRow("value for an option without one")
        << QByteArrayList{"--qui=yes", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: option '--quiet' doesn't allow an argument\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("--jobs without its number")
        << QByteArrayList{"DIR/good.fpt", "--jobs"} << 2 << QByteArray()
        << QByteArray("quorvid-check: option '--jobs' requires an argument\n"
                      "Try 'quorvid-check --help' for more.\n");
    // An option that needs a value takes the next argument even if it starts with a hyphen, so
    // "-q" is complained about as a number and quiet mode is not switched on.
    QTest::addRow("--jobs takes the next argument whatever it is")
        << QByteArrayList{"--jobs", "-q", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: the number of files at a time must be a whole number "
                      "from 1 on, not '-q'\nTry 'quorvid-check --help' for more.\n");
    QTest::addRow("ambiguous abbreviation")
        << QByteArrayList{"--st", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: option '--st' is ambiguous; possibilities: '--status' "
                      "'--strict'\nTry 'quorvid-check --help' for more.\n");
    // A leading blank or plus sign and trailing letters are things that common number parsers let
    // pass; here the text has to be digits alone. The last value does not fit into 32 bits and
    // must not wrap round to a small number.
    for (const char *jobs : {" 4", "+4", "4x", "-1", "99999999999"})
        QTest::addRow("-j '%s'", jobs)
            << QByteArrayList{"-j", jobs, "DIR/good.fpt"} << 2 << QByteArray()
            << "quorvid-check: the number of files at a time must be a whole number from 1 on, "
               "not '" +
                   QByteArray(jobs) + "'\nTry 'quorvid-check --help' for more.\n";
    QTest::addRow("--tag only writes md5sum lists")
        << QByteArrayList{"--tag", "--md5sum", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: --tag is meaningful only with --md5sum --create\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("-r only writes lists")
        << QByteArrayList{"-r", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: -r is meaningful only with --create\n"
                      "Try 'quorvid-check --help' for more.\n");
    // The option is known but has no meaning in this combination, which is an error and not
    // silently ignored. The list must not be started either.
    QTest::addRow("-L only with -r")
        << QByteArrayList{"--create", "-L", "DIR/new.fpt", "DIR"} << 2 << QByteArray()
        << QByteArray("quorvid-check: -L is meaningful only with --create -r\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("--status only verifies")
        << QByteArrayList{"--create", "--status", "DIR/new.fpt", "DIR/a.txt"} << 2
        << QByteArray()
        << QByteArray("quorvid-check: --status is meaningful only when verifying\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("--status prints nothing")
        << QByteArrayList{"--status", "DIR/good.fpt", "DIR/bad.fpt"} << 1 << QByteArray()
        << QByteArray();
    // Of --status and -w the later one counts, so the lines and counts are printed again.
    QTest::addRow("--warn after --status speaks again")
        << QByteArrayList{"--status", "-w", "DIR/good.fpt"} << 0
        << QByteArray("OK  DIR/a.txt\n") << summary(1, 0, 0);
    // The list has a row for a missing file and one for a.txt. The missing one is neither printed
    // nor counted, so the status stays 0.
    QTest::addRow("--ignore-missing leaves a missing file out")
        << QByteArrayList{"--ignore-missing", "DIR/some.fpt"} << 0
        << QByteArray("OK  DIR/a.txt\n") << summary(1, 0, 0);
    // Ignoring missing files must not let a list pass of which no file was found: it is named in a
    // message. The list that does not exist is an error of its own, and the third is still
    // verified.
    QTest::addRow("--ignore-missing with every file missing")
        << QByteArrayList{"--ignore-missing", "DIR/gone.fpt", "DIR/none.fpt", "DIR/good.fpt"}
        << 2 << QByteArray("OK  DIR/a.txt\n")
        << "quorvid-check: DIR/gone.fpt: No such file or directory\n"
           "quorvid-check: DIR/none.fpt: no file was verified\n" +
               summary(1, 0, 0);
    // With a NUL at the end of each line a name needs no escaping, so the backslash stands single
    // and the line has no mark. The counts on standard error still end with a line break.
    QTest::addRow("-z ends lines with NUL, names unescaped")
        << QByteArrayList{"-z", "DIR/odd.fpt"} << 0
        << QByteArray("OK  DIR/back\\slash") + '\0' << summary(1, 0, 0);
}

void TestCheck::exitStatus()
{
    QFETCH(QByteArrayList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // The lists that the rows above name: one that passes, one with a wrong fingerprint, a name
    // with a backslash, a missing file beside a good one, and a missing file alone.
    writeFile(path("good.fpt"), Hello + "+a.txt\r\n");
    writeFile(path("bad.fpt"), Hello + "+e.txt\r\n");
    writeFile(path("back\\slash"), "hello");
    writeFile(path("odd.fpt"), Hello + "+back\\slash\r\n");
    writeFile(path("some.fpt"), Hello + "+gone.txt\r\n" + Hello + "+a.txt\r\n");
    writeFile(path("none.fpt"), Hello + "+gone.txt\r\n");
    for (QByteArray &arg : args)
        arg = withFolder(arg);

    // Run inside the test's folder, so that the operands without a folder find the same lists as
    // those with DIR.
    const Run run = check(args, m_folder);
    QCOMPARE(run.out, withFolder(out));
    QCOMPARE(run.err, withFolder(err));
    QCOMPARE(run.status, status);
}

void TestCheck::helpAndVersion()
{
    // Help wins over the unknown option that follows it: the usage goes to standard output with
    // status 0.
    const Run help = check({"--help", "--fast"});
    QVERIFY2(help.out.startsWith("Usage: quorvid-check [OPTION]... LIST...\n"), help.out);
    for (const char *option : {"--create", "--md5sum", "--jobs", "--quiet", "--no-progress"})
        QVERIFY2(help.out.contains(option), option);
    QCOMPARE(help.status, 0);
    // Each system's own words for how the program is stopped.
#ifdef Q_OS_WIN
    QVERIFY2(help.out.contains("Ctrl+C") && !help.out.contains("signal"), help.out);
#else
    QVERIFY2(help.out.contains("signal"), help.out);
#endif

    // The manual that ships with the program describes every option --help names (a manual
    // page writes "-" as "\-").
    const QByteArray manual = readFile(QByteArray(QUORVID_CHECK_MANUAL));
    static const QRegularExpression longOption(QStringLiteral("--[a-z][a-z-]+"));
    // Runs over each long option found anywhere in the help text, so a new option that is missing
    // from the manual fails here without a change to the test.
    for (const QRegularExpressionMatch &match :
         longOption.globalMatch(QString::fromUtf8(help.out))) {
        QByteArray option = match.captured().toUtf8();
#ifndef Q_OS_WIN
        option.replace("-", "\\-");
#endif
        QVERIFY2(manual.contains(option), option);
    }
#ifdef Q_OS_WIN
    for (const char *words : {"Ctrl+C", "\"*\"", "console", "sub/x.txt", "UTF-8"})
        QVERIFY2(manual.contains(words), words);
#endif

#ifndef Q_OS_WIN
    // The manual page's entries are the options that --help lists, no more and no fewer.
    QSet<QString> helped;
    // An entry starts with two blanks and perhaps a short option and a comma, as in "  -q,
    // --quiet". Group 1 is the short form, if there is one, and group 2 the long.
    static const QRegularExpression helpEntry(QStringLiteral("^  (?:(-\\w), )?\\s*(--[a-z0-9-]+)"),
                                              QRegularExpression::MultilineOption);
    for (const auto &match : helpEntry.globalMatch(QString::fromUtf8(help.out))) {
        helped << match.captured(2);
        if (match.hasCaptured(1))
            helped << match.captured(1);
    }
    QSet<QString> described;
    const QStringList page =
        QString::fromUtf8(manual).split(QLatin1Char('\n'));
    // The look-behind refuses a hyphen inside a word or a second one of a pair, so "--no-progress"
    // gives one match and a hyphenated word in the text gives none.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-zA-Z][a-z0-9-]*"));
    for (qsizetype i = 1; i < page.size(); ++i) {
        // In the manual's markup .TP makes the next line the heading of an entry, so the line
        // before tells whether this one is of interest. That is why the loop starts at 1.
        if (page[i - 1] != QLatin1String(".TP"))
            continue;
        static const QRegularExpression font(QStringLiteral("\\\\f[BIRP]"));
        // Font switches are taken out and "\-" becomes a plain hyphen, so the names compare equal
        // to those of the help text.
        const QString entry =
            QString(page[i]).remove(font).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        if (!entry.startsWith(QLatin1String(".B")))
            continue;
        for (const auto &match : option.globalMatch(entry))
            described << match.captured();
    }
    // Guards the comparison below: if neither pattern found anything, two empty sets would be
    // equal.
    QVERIFY(helped.contains(QStringLiteral("--recursive")));
    QCOMPARE(described, helped);
#endif

    const Run version = check({"--version"});
    // Product name, version and maker come from the same constants that the program is built with,
    // so a new version needs no change here.
    QCOMPARE(version.out, QByteArray("quorvid-check (") + Identity::ProductName + ") " +
                              Identity::ProductVersion + "\nMade by " + Identity::Maker + ".\n");
    QCOMPARE(version.status, 0);
}

// The result line of a name, as each system's users write its paths.
void TestCheck::namesAsEachSystemWritesThem_data()
{
    // The function that forms a line is called directly with the path style as an argument, so the
    // Windows rules are tested on POSIX systems too, and the other way round.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<QByteArray>("line");

    const PathStyle posix = PathStyle::Posix;
    const PathStyle windows = PathStyle::Windows;
    QTest::addRow("POSIX: bytes as they are")
        << QByteArray("/data/J\xC3\xBCrgen.txt") << posix << false
        << QByteArray("OK  /data/J\xC3\xBCrgen.txt");
    // One backslash in the name makes two, and one more stands in front of the whole line to tell
    // readers that it is escaped.
    QTest::addRow("POSIX: a backslash is escaped, the line marked")
        << QByteArray("/data/b\\c") << posix << false << QByteArray("\\OK  /data/b\\\\c");
    QTest::addRow("POSIX: line breaks are escaped")
        << QByteArray("a\nb\rc") << posix << false << QByteArray("\\OK  a\\nb\\rc");
    // When lines end with NUL the name needs no escaping, so neither the backslash nor the line
    // break is changed, and there is no mark.
    QTest::addRow("POSIX: zero escapes nothing")
        << QByteArray("a\\b\nc") << posix << true << QByteArray("OK  a\\b\nc");
    QTest::addRow("Windows: drive path as typed")
        << QByteArray("C:\\data\\one.txt") << windows << false
        << QByteArray("OK  C:\\data\\one.txt");
    // Slashes that came from joining a folder and a name are shown as backslashes, so one path
    // does not mix both.
    QTest::addRow("Windows: one separator in one path")
        << QByteArray("C:\\data/err.txt") << windows << false
        << QByteArray("OK  C:\\data\\err.txt");
    QTest::addRow("Windows: slashes typed")
        << QByteArray("D:/copy/week.fpt") << windows << false
        << QByteArray("OK  D:\\copy\\week.fpt");
    QTest::addRow("Windows: current folder") << QByteArray("./a.txt") << windows << false
                                             << QByteArray("OK  .\\a.txt");
    QTest::addRow("Windows: share") << QByteArray("\\\\server\\share\\x") << windows << false
                                    << QByteArray("OK  \\\\server\\share\\x");
    QTest::addRow("Windows: UTF-8 kept") << QByteArray("sub\\\xD1\x84.txt") << windows << false
                                         << QByteArray("OK  sub\\\xD1\x84.txt");
    // Backslashes are separators here and do not cause escaping by themselves. Once a line break
    // has caused it they must be doubled as well, or a reader could not tell them from escapes.
    QTest::addRow("Windows: only a line break is escaped")
        << QByteArray("C:\\a\nb") << windows << false << QByteArray("\\OK  C:\\\\a\\nb");
    QTest::addRow("Windows: zero escapes nothing")
        << QByteArray("C:\\a\nb") << windows << true << QByteArray("OK  C:\\a\nb");
}

void TestCheck::namesAsEachSystemWritesThem()
{
    QFETCH(QByteArray, name);
    QFETCH(PathStyle, style);
    QFETCH(bool, zero);
    QFETCH(QByteArray, line);
    QCOMPARE(nameLine("OK  ", name, zero, style), line);
}

// md5sum's lists written on Windows name their folders with "/", so md5sum -c elsewhere opens
// them; both systems read what the other wrote.
void TestCheck::md5sumNamesTravel_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<bool>("tag");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("read"); // the name read back

    // The digest of "hello" as md5sum writes it, in small letters and without colons.
    const QByteArray hex = "5d41402abc4b2a76b9719d911017c592";
    QTest::addRow("POSIX: a folder") << QByteArray("sub/x.txt") << PathStyle::Posix << false
                                     << hex + "  sub/x.txt\n" << QByteArray("sub/x.txt");
    // On POSIX the backslash is part of the name. It must not become a slash, so the line is
    // marked and the byte doubled, and reading gives the same name back.
    QTest::addRow("POSIX: a backslash is a name's byte")
        << QByteArray("back\\slash") << PathStyle::Posix << false
        << "\\" + hex + "  back\\\\slash\n" << QByteArray("back\\slash");
    QTest::addRow("Windows: typed backslashes")
        << QByteArray("sub\\x.txt") << PathStyle::Windows << false << hex + "  sub/x.txt\n"
        << QByteArray("sub/x.txt");
    // A folder typed with a backslash and a name joined with a slash come out with slashes
    // throughout, which both systems can open.
    QTest::addRow("Windows: folder operand joined")
        << QByteArray("D:\\sub/x.txt") << PathStyle::Windows << false
        << hex + "  D:/sub/x.txt\n" << QByteArray("D:/sub/x.txt");
    // The tagged form puts the name in parentheses before the digest, so a blank in the name needs
    // no special care.
    QTest::addRow("Windows: BSD line") << QByteArray(".\\a b.txt") << PathStyle::Windows << true
                                       << "MD5 (./a b.txt) = " + hex + '\n'
                                       << QByteArray("./a b.txt");
    // The name has no separator to convert, but its line break would end the line and is written
    // as an escape.
    QTest::addRow("Windows: a line break is still escaped")
        << QByteArray("a\nb") << PathStyle::Windows << false << "\\" + hex + "  a\\nb\n"
        << QByteArray("a\nb");
}

void TestCheck::md5sumNamesTravel()
{
    QFETCH(QByteArray, name);
    QFETCH(PathStyle, style);
    QFETCH(bool, tag);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, read);
    TMD5Digest digest{};
    const QByteArray hello = QByteArray::fromHex("5d41402abc4b2a76b9719d911017c592");
    // An MD5 digest has 16 bytes, and the 32 hexadecimal digits give just as many, so the copy
    // fills the array.
    std::copy(hello.begin(), hello.end(), digest.begin());

    const QByteArray written = md5sumLine(digest, name, tag, false, style);
    QCOMPARE(written, line);
    Md5sumLineReader reader;
    // The parser takes a line without its end, so the last byte is cut off. Written and read
    // again, name and digest have to come out as they went in, apart from the separators.
    const std::optional<Md5sumRow> row = reader.parse(written.chopped(1));
    // Two things are asked: that the line counts as a row at all, and that the row is in the right
    // format.
    QVERIFY(row && row->formed);
    QCOMPARE(row->name, read);
    QVERIFY(row->digest == digest);
}

void TestCheck::wildcardsMatchAsWindowsMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::addRow("star and extension") << "*.txt" << "week.txt" << true;
    // The pattern has to cover the name to its end, so a further extension is no match.
    QTest::addRow("extension differs") << "*.txt" << "week.txt.bak" << false;
    QTest::addRow("case does not count") << "*.TXT" << "Week.txt" << true;
    QTest::addRow("case outside ASCII") << QStringLiteral("\u00fc*") << QStringLiteral("\u00dcber.txt")
                                        << true;
    QTest::addRow("question mark is one character") << "?.txt" << "a.txt" << true;
    QTest::addRow("question mark is not none") << "a?c" << "ac" << false;
    QTest::addRow("star may be empty") << "a*c" << "ac" << true;
    // The first "a" is taken at position 1, and the second star then has to cover "xa" to reach
    // the "b". A matcher that does not widen a star again after a false start would fail here.
    QTest::addRow("star steps back") << "*a*b" << "xaxab" << true;
    // The same steps as above find the "b", but a "c" is left over. The matcher has to run out of
    // tries and say no.
    QTest::addRow("star steps back, then fails") << "*a*b" << "xaxabc" << false;
    // By the old Windows custom "*.*" means every name, even one without a dot. Read strictly it
    // would demand one.
    QTest::addRow("star dot star: a name without a dot") << "*.*" << "README" << true;
    QTest::addRow("name star dot star") << "re*.*" << "README" << true;
    QTest::addRow("plain name") << "a.txt" << "A.TXT" << true;
}

void TestCheck::wildcardsMatchAsWindowsMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(wildcardMatches(pattern, name), matches);
}

// The operands that a cmd user's wildcards stand for; DIR is the test's folder. Each expected
// operand, or the pattern that fails and why.
void TestCheck::wildcardsExpandOnWindows_data()
{
    QTest::addColumn<QByteArrayList>("operands");
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QByteArrayList>("expanded");
    QTest::addColumn<QByteArray>("failed");

    const PathStyle windows = PathStyle::Windows;
    // The order ignores case: "a", "ab", "B". Sorting by bytes would put "B.TXT" first, since
    // capitals come before small letters.
    QTest::addRow("in the current folder, by name, case not counting")
        << QByteArrayList{"*.txt"} << windows << QByteArrayList{"a.txt", "ab.txt", "B.TXT"}
        << QByteArray();
    QTest::addRow("question mark") << QByteArrayList{"?.txt"} << windows
                                   << QByteArrayList{"a.txt", "B.TXT"} << QByteArray();
    QTest::addRow("every name, folders too")
        << QByteArrayList{"*"} << windows
        << QByteArrayList{"a.txt", "ab.txt", "B.TXT", "c.log", "noext", "sub"} << QByteArray();
    // The folder is returned as typed, with its own kind of separator, and the names found are
    // added to it.
    QTest::addRow("the folder as typed")
        << QByteArrayList{typed("DIR/*.log"), "DIR/sub/*"} << windows
        << QByteArrayList{typed("DIR/c.log"), "DIR/sub/x.txt"} << QByteArray();
    // Operands without a wildcard are passed on unchecked, even "gone.txt"; complaining about a
    // missing file is left to whoever opens it. The matches take the place of their pattern.
    QTest::addRow("others stay, in their places")
        << QByteArrayList{"-", "c.log", "a*", "gone.txt"} << windows
        << QByteArrayList{"-", "c.log", "a.txt", "ab.txt", "gone.txt"} << QByteArray();
    // Wildcards count in the last part of a path only. This operand goes through unchanged.
    QTest::addRow("a wildcard in a folder is no pattern")
        << QByteArrayList{"s*\\x.txt"} << windows << QByteArrayList{"s*\\x.txt"} << QByteArray();
    // One pattern without a match fails the whole command line: the result is empty although
    // "a.txt" was fine, and the pattern is handed back for the message.
    QTest::addRow("no match names the pattern")
        << QByteArrayList{"a.txt", "*.fpt"} << windows << QByteArrayList{} << QByteArray("*.fpt");
    QTest::addRow("a folder that is missing")
        << QByteArrayList{"gone\\*.txt"} << windows << QByteArrayList{}
        << QByteArray("gone\\*.txt");
    // In the POSIX style nothing is expanded, because a pattern that still arrives is one that the
    // shell left alone and may be a real name.
    QTest::addRow("POSIX: the shell has expanded them")
        << QByteArrayList{"*.txt", "a?"} << PathStyle::Posix << QByteArrayList{"*.txt", "a?"}
        << QByteArray();
}

void TestCheck::wildcardsExpandOnWindows()
{
    QFETCH(QByteArrayList, operands);
    QFETCH(PathStyle, style);
    QFETCH(QByteArrayList, expanded);
    QFETCH(QByteArray, failed);
    const QByteArray folder = path("names");
    for (const char *name : {"a.txt", "ab.txt", "B.TXT", "c.log", "noext", "sub/x.txt"})
        writeFile(typed(folder + '/' + name), "");
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QFile::decodeName(folder)));
    // The current folder belongs to the whole process, and a failing comparison returns early. The
    // guard restores the folder on that way out too, so later tests do not run in this one.
    const auto back = qScopeGuard([&] { QDir::setCurrent(current); });

    std::vector<QByteArray> given;
    for (const QByteArray &operand : operands)
        given.push_back(QByteArray(operand).replace("DIR", folder));
    NativeFileSystem fs;
    QByteArray failedPath;
    QString why;
    const std::vector<QByteArray> result = expandedOperands(given, fs, failedPath, why, style);
    QByteArrayList got(result.begin(), result.end());
    for (QByteArray &operand : expanded)
        operand.replace("DIR", folder);
    QCOMPARE(got, expanded);
    QCOMPARE(failedPath, failed);
    // A reason is given exactly when a pattern failed.
    QCOMPARE(why.isEmpty(), failed.isEmpty());
}

void TestCheck::createWritesWhatLoadReads()
{
    // Prepares the cases to tell apart: a second file to list, a file one level down that must
    // stay out, and an old list that must be replaced.
    writeFile(path("b.txt"), "hello!");
    writeFile(path("sub/deeper.txt"), "not in the list");
    writeFile(path("week.fpt"), "the previous list");

    // The folder gives its regular files by name; the list itself, the folder and the FIFO stay
    // out. A file named on its own comes where it stands.
    const Run run = check({"--create", path("week.fpt"), path("e.txt"), m_folder});
    QCOMPARE(run.out, QByteArray());
    // The sub-folder is left out in so many words.
    QCOMPARE(run.err, "quorvid-check: 1 sub-folder left out, which --md5sum -r takes in: " +
                          path("sub") + "\n4 files in " + path("week.fpt") + '\n');
    QCOMPARE(run.status, 0);

    // Four rows: e.txt as named, then a, b and e from the folder. A file that is given twice is
    // listed twice, because the operands are taken one after the other without removing
    // duplicates.
    QCOMPARE(readFile(path("week.fpt")), EmptyFileFingerprint + "+e.txt\r\n" + Hello +
                                             "+a.txt\r\n" + HelloBang + "+b.txt\r\n" +
                                             EmptyFileFingerprint + "+e.txt\r\n");

    // Loaded as the window's Load does.
    NativeFileSystem fs;
    // The same steps that the window goes through before it loads: emptied cells, a header and one
    // data row, and the header's titles. The reading then fills in the rows.
    CellStore cells;
    cells.Clear();
    cells.SetRowCount(2);
    WriteHeaderRow(cells);
    ReadListIntoGrid(cells, path("week.fpt"), fs);
    // The grid gets full paths although the list holds bare names, and the status cells are empty
    // because nothing has been verified yet.
    const QList<QByteArrayList> expected{{"Status", "Fingerprint", "File Name"},
                                         {"", EmptyFileFingerprint, path("e.txt")},
                                         {"", Hello, path("a.txt")},
                                         {"", HelloBang, path("b.txt")},
                                         {"", EmptyFileFingerprint, path("e.txt")}};
    QCOMPARE(gridRows(cells), expected);

    // Relative names, "./" included, lie in the folder of a list named without one.
    const Run here = check({"--create", "-q", "again.fpt", "./b.txt", "a.txt"}, m_folder);
    QCOMPARE(here.err, QByteArray());
    QCOMPARE(here.status, 0);
    // The order of the operands is kept, b before a, and "./" does not appear in the list.
    QCOMPARE(readFile(path("again.fpt")), HelloBang + "+b.txt\r\n" + Hello + "+a.txt\r\n");
}

void TestCheck::createRefuses_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArray>("err");

    QTest::addRow("file from another folder")
        << QByteArrayList{"DIR/a.txt", "DIR/sub/x.txt"}
        << QByteArray("quorvid-check: DIR/sub/x.txt: not in the list's folder DIR/: a list keeps "
                      "only the bare name of a file, and finds the file beside the list\n");
    // A folder directly inside the list's folder has a message of its own, different from that for
    // a place that is not in the folder at all.
    QTest::addRow("sub-folder")
        << QByteArrayList{"DIR/a.txt", "DIR/sub"}
        << QByteArray("quorvid-check: DIR/sub: a sub-folder: a list holds the files that lie "
                      "directly in its folder, never those of its sub-folders\n");
    QTest::addRow("folder elsewhere")
        << QByteArrayList{"DIR/sub/deeper"}
        << QByteArray("quorvid-check: DIR/sub/deeper: not in the list's folder DIR/: a list keeps "
                      "only the bare name of a file, and finds the file beside the list\n");
    // The good file before it does not help: one operand that cannot be read stops the list from
    // being written.
    QTest::addRow("missing file") << QByteArrayList{"DIR/a.txt", "DIR/gone.txt"}
                                  << QByteArray(
                                         "quorvid-check: DIR/gone.txt: No such file or directory\n");
    QTest::addRow("FIFO") << QByteArrayList{"DIR/fifo"}
                          << QByteArray("quorvid-check: DIR/fifo: not a regular file\n");
    QTest::addRow("unreadable") << QByteArrayList{"DIR/loop"}
                                << QByteArray("quorvid-check: DIR/loop: "
                                              "Too many levels of symbolic links\n");
}

void TestCheck::createRefuses()
{
#ifdef Q_OS_WIN
    if (const QByteArrayView tag(QTest::currentDataTag()); tag == "FIFO" || tag == "unreadable")
        QSKIP("POSIX case: FIFOs and link loops");
#endif
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, err);
    writeFile(path("sub/x.txt"), "x");
    writeFile(path("sub/deeper/y.txt"), "y");
    writeFile(path("week.fpt"), "the previous list");
    // A snapshot before the run. Together with the comparison at the end it shows that a refused
    // run leaves no temporary file behind.
    const QStringList before = entriesOf(m_folder);
    QByteArrayList args{"--create", path("week.fpt")};
    for (const QByteArray &file : files)
        args << withFolder(file);

    const Run run = check(args);
    QCOMPARE(run.err, withFolder(err) + "quorvid-check: " + path("week.fpt") +
                          ": not written\n");
    QCOMPARE(run.status, 2);
    // The list is either replaced as a whole or not touched, so the old text has to be there
    // unchanged.
    QCOMPARE(readFile(path("week.fpt")), QByteArray("the previous list"));
    QCOMPARE(entriesOf(m_folder), before);
}

void TestCheck::createKeepsNonUtf8Names()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: names that are no UTF-8 and hold a backslash");
#else
    // The byte E9 alone is the Latin-1 form of an accented e and no valid UTF-8, so the name
    // cannot pass through a QString and back.
    const QByteArray latin1 = "caf\xE9.txt";
    QDir().mkpath(QFile::decodeName(path("names")));
    // Made and removed with the bytes of the name: Qt's file names are text.
    const QByteArray latin1Path = path("names/" + latin1);
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(latin1Path.constData()); });
    // O_EXCL makes sure that the test creates the file itself, so the five bytes written next are
    // its whole content.
    const int fd = ::open(latin1Path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "hello", 5), ssize_t(5));
    ::close(fd);
    writeFile(path("names/b\\c.txt"), "");

    const Run run = check({"--create", "-q", path("names/list.fpt"), path("names")});
    QCOMPARE(run.status, 0);
    // The rows are in byte order, "b\c" before "caf", and the list keeps both names as raw bytes
    // without escapes.
    QCOMPARE(readFile(path("names/list.fpt")),
             EmptyFileFingerprint + "+b\\c.txt\r\n" + Hello + '+' + latin1 + "\r\n");

    const Run verified = check({path("names/list.fpt")});
    // The listing escapes the backslash and marks that line. The Latin-1 byte is printed as it is,
    // since standard output is a pipe here.
    QCOMPARE(verified.out, "\\OK  " + QByteArray(path("names/b\\c.txt")).replace("\\", "\\\\") +
                               "\nOK  " + path("names/" + latin1) + '\n');
    QCOMPARE(verified.status, 0);

    // A list can also be the target of a failing write: a folder in its place.
    QVERIFY(QDir().mkpath(QFile::decodeName(path("names/taken.fpt"))));
    // The target is a folder, so the write itself fails. The system's reason is given and the
    // status is 2.
    const Run refused = check({"--create", path("names/taken.fpt"), path("names/b\\c.txt")});
    QCOMPARE(refused.err, "quorvid-check: " + path("names/taken.fpt") + ": Is a directory\n");
    QCOMPARE(refused.status, 2);
#endif
}

// The command line keeps exactly the rows that the window's Save keeps: where the writer refuses
// a row (a CR in its name would end its line), it says why and leaves the previous list.
void TestCheck::createReportsWhatTheWriterRefuses()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: a CR in a file name");
#else
    const QByteArray odd = path("odd");
    writeFile(odd + "/a.txt", "hello");
    writeFile(odd + "/cr\rname.txt", "hello");
    writeFile(odd + "/week.fpt", "the previous list");
    const QStringList before = entriesOf(odd);

    const Run run = check({"--create", "-q", odd + "/week.fpt", odd});

    // Row 1 is a.txt and row 2 the name with the CR, which the message has to point at. Quiet mode
    // does not silence errors.
    QCOMPARE(run.err, "quorvid-check: " + odd +
                          "/week.fpt: Cannot save row 2: its file name holds a line break, which "
                          "a list file cannot keep\n");
    QCOMPARE(run.status, 2);
    QCOMPARE(readFile(odd + "/week.fpt"), QByteArray("the previous list"));
    QCOMPARE(entriesOf(odd), before);
#endif
}

void TestCheck::windowListChecksOnCommandLine()
{
    writeFile(path("b.txt"), "hello!");
    FakeChooser chooser;
    // The answers are queued in the order of the dialogs below: first the three files to open,
    // then the name to save under.
    chooser.answer({path("a.txt"), path("b.txt"), path("e.txt")});
    chooser.answer({path("window.fpt")});
    TOpenDialog openDialog(chooser);
    TSaveDialog saveDialog(chooser);
    CellStore cells;
    NativeFileSystem fs;
    QByteArray listFileName;
    // The window's own sequence: choosing files fills the grid, the fingerprints are computed into
    // it, and saving writes it out and sets listFileName. Swapping the first two would leave
    // nothing to compute.
    SelectFiles(openDialog, QString(), cells);
    GenerateFingerprints(cells);
    SaveAsList(
        saveDialog, QString(), listFileName, [] {}, cells, fs);
    QCOMPARE(listFileName, path("window.fpt"));

    // The list made by the window's code is read by the command line, so the two have to agree on
    // format, folder and fingerprints.
    const Run run = check({path("window.fpt")});
    QCOMPARE(run.out,
             "OK  " + path("a.txt") + "\nOK  " + path("b.txt") + "\nOK  " + path("e.txt") + '\n');
    QCOMPARE(run.status, 0);

    // The new text is as long as the old one, so a comparison of sizes would not notice it; the
    // digest has to.
    writeFile(path("b.txt"), "hello?");
    const Run changed = check({"-q", path("window.fpt")});
    QCOMPARE(changed.out, "NOK " + path("b.txt") + ": the file has changed\n");
    QCOMPARE(changed.status, 1);
}

void TestCheck::md5sumListPassesMd5sumCheck()
{
#ifdef Q_OS_WIN
    QSKIP("md5sum is a Linux program here; scripts/windows test exchanges lists with it");
#else
    // Three more files: an ordinary name, one with a line break and one with a backslash. The last
    // two need escaping in md5sum's format.
    writeFile(path("b.txt"), "hello!");
    writeFile(path("line\nbreak"), "hello");
    writeFile(path("back\\slash"), "");

    const Run run = check({"--md5sum", "--create", "-q", "sums.md5", ".", "a.txt"}, m_folder);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The dot gives the folder's regular files in byte order with "./" in front, then the single
    // operand follows as typed. The two awkward names have their lines marked. Sub-folder, FIFO,
    // looping link and the list itself are not in it.
    QCOMPARE(readFile(path("sums.md5")),
             QByteArray("5d41402abc4b2a76b9719d911017c592  ./a.txt\n"
                        "5a8dd3ad0756a93ded72b823b19dd877  ./b.txt\n"
                        "\\d41d8cd98f00b204e9800998ecf8427e  ./back\\\\slash\n"
                        "d41d8cd98f00b204e9800998ecf8427e  ./e.txt\n"
                        "\\5d41402abc4b2a76b9719d911017c592  ./line\\nbreak\n"
                        "5d41402abc4b2a76b9719d911017c592  a.txt\n"));

    const Run coreutils = md5sum({"-c", "sums.md5"}, m_folder);
    QCOMPARE(coreutils.err, QByteArray());
    QCOMPARE(coreutils.status, 0);
    // The programs differ in what they print: md5sum shows the backslash as it is and escapes just
    // the line break, while ours escapes both. The list itself is understood alike.
    QCOMPARE(coreutils.out, QByteArray("./a.txt: OK\n./b.txt: OK\n./back\\slash: OK\n"
                                       "./e.txt: OK\n\\./line\\nbreak: OK\na.txt: OK\n"));

    const Run ours = check({"--md5sum", "sums.md5"}, m_folder);
    QCOMPARE(ours.out, QByteArray("OK  ./a.txt\nOK  ./b.txt\n\\OK  ./back\\\\slash\nOK  ./e.txt\n"
                                  "\\OK  ./line\\nbreak\nOK  a.txt\n"));
    QCOMPARE(ours.status, 0);

    // The list means something to md5sum: a change is seen.
    writeFile(path("line\nbreak"), "hello?");
    QCOMPARE(md5sum({"-c", "--quiet", "sums.md5"}, m_folder).status, 1);
#endif
}

void TestCheck::md5sumOutputChecks()
{
#ifdef Q_OS_WIN
    QSKIP("md5sum is a Linux program here; scripts/windows test exchanges lists with it");
#else
    writeFile(path("b.txt"), "hello!");
    writeFile(path("c.txt"), "c");
    writeFile(path("line\nbreak"), "hello");
    // The names are those typed, so "sub/../e.txt" stays in that form and is not simplified.
    const Run made = md5sum({"a.txt", "b.txt", "c.txt", "line\nbreak", "sub/../e.txt"}, m_folder);
    QCOMPARE(made.status, 0);
    // Text mode and binary mode, CR LF lines, upper-case digits and comments as md5sum -c takes
    // them.
    writeFile(path("sums.md5"),
              made.out + "# made by hand\n\n" + "5D41402ABC4B2A76B9719D911017C592 *a.txt\r\n");
    // After the list was made one file changes and one goes, so the run has to give three
    // different verdicts.
    writeFile(path("b.txt"), "hello?");
    QVERIFY(QFile::remove(QFile::decodeName(path("c.txt"))));

    const Run ours = check({"--md5sum", "sums.md5"}, m_folder);
    QCOMPARE(ours.out, QByteArray("OK  a.txt\nNOK b.txt: the file has changed\n"
                                  "NOK c.txt: the file is missing\n\\OK  line\\nbreak\n"
                                  "OK  sub/../e.txt\nOK  a.txt\n"));
    // Six rows, of which b and c fail. The comment and the empty line are no rows and do not count
    // as "not checked" either.
    QCOMPARE(ours.err, summary(4, 2, 0));
    QCOMPARE(ours.status, 1);

    // Names are taken from the current folder, as md5sum -c takes them.
    const Run elsewhere = check({"--md5sum", "-q", path("sums.md5")}, m_folder + "/sub");
    // The list is found through its full path, but from the sub-folder none of its six names leads
    // to a file.
    QCOMPARE(elsewhere.out.count("the file is missing"), 6);
    QCOMPARE(elsewhere.status, 1);
#endif
}

void TestCheck::md5sumLinesNotInFormatAreNotChecked()
{
    writeFile(path("sums.md5"), "5d41402abc4b2a76b9719d911017c592  a.txt\n"
                                "5d41402abc4b2a76b9719d91101  short.txt\n"
                                "5d41402abc4b2a76b9719d911017c59g  a.txt\n"
                                "\\5d41402abc4b2a76b9719d911017c592  bad\\escape\n"
                                "d41d8cd98f00b204e9800998ecf8427e  e.txt");
    const Run run = check({"--md5sum", "sums.md5"}, m_folder);
    QCOMPARE(run.out, QByteArray("OK  a.txt\nOK  e.txt\n"));
    // Line numbers count from 1 and include the good lines. The three bad ones make the last count
    // 3 and the status 1, although each file that was read is fine.
    QCOMPARE(run.err, "quorvid-check: sums.md5: line 2 is not a line of md5sum's format\n"
                      "quorvid-check: sums.md5: line 3 is not a line of md5sum's format\n"
                      "quorvid-check: sums.md5: line 4 is not a line of md5sum's format\n" +
                          summary(2, 0, 3));
    QCOMPARE(run.status, 1);
}

void TestCheck::sameResultsWhateverTheWindow_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("input");
    // Five rows with the results good, changed, no fingerprint or file, good, good, so a window
    // edge can fall between results of different kinds.
    const QByteArray ours = "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92+a.txt\r\n"
                            "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92+e.txt\r\n"
                            "+gone.txt\r\n"
                            "D4:1D:8C:D9:8F:00:B2:04:E9:80:09:98:EC:F8:42:7E+e.txt\r\n"
                            "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92+a.txt\r\n";
    // Beside good rows there are a line that is no row, an empty one and a comment, so that line
    // numbers and rows drift apart. The last line has no line end.
    const QByteArray sums = "5d41402abc4b2a76b9719d911017c592  a.txt\n"
                            "not a line\n"
                            "d41d8cd98f00b204e9800998ecf8427e  e.txt\n"
                            "\n"
                            "d41d8cd98f00b204e9800998ecf8427e  gone.txt\n"
                            "5d41402abc4b2a76b9719d911017c592  e.txt\n"
                            "# a comment\n"
                            "d41d8cd98f00b204e9800998ecf8427e  e.txt";
    QTest::addRow("our lists, one empty, one missing")
        << QByteArrayList{"one.fpt", "empty.fpt", "missing.fpt", "two.fpt"} << ours;
    QTest::addRow("our lists, missing files ignored")
        << QByteArrayList{"--ignore-missing", "one.fpt", "two.fpt"} << ours;
    QTest::addRow("our list and standard input") << QByteArrayList{"one.fpt", "-", "two.fpt"}
                                                 << ours;
    QTest::addRow("md5sum lists") << QByteArrayList{"--md5sum", "one.md5", "missing.md5", "two.md5"}
                                  << sums;
    QTest::addRow("md5sum lists and standard input, quiet")
        << QByteArrayList{"--md5sum", "--quiet", "one.md5", "-", "two.md5"} << sums;
    QTest::addRow("md5sum lists, missing files ignored")
        << QByteArrayList{"--md5sum", "--ignore-missing", "one.md5", "two.md5"} << sums;
}

// Rows are read ahead of the digests through a window and dropped once their lines are out:
// wherever its edges fall (within a list, at a list's end, at a list read once from standard
// input), the lines, the messages, their order and the status are those of a window that holds
// every row.
void TestCheck::sameResultsWhateverTheWindow()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, input);
    // The two texts are told apart by the case of their first digits, 5D against 5d, and the lists
    // of the other format are then left empty.
    const QByteArray ours = input.startsWith("5D") ? input : QByteArray();
    writeFile(path("one.fpt"), ours.isEmpty() ? QByteArray() : ours);
    // The second list repeats the first row once more, which gives it six rows against five, so
    // the same window cuts the two lists at different places.
    writeFile(path("two.fpt"), ours.isEmpty() ? QByteArray() : ours + ours.left(ours.indexOf('\n') + 1));
    writeFile(path("empty.fpt"), "");
    const QByteArray sums = ours.isEmpty() ? input : QByteArray();
    writeFile(path("one.md5"), sums);
    writeFile(path("two.md5"), "d41d8cd98f00b204e9800998ecf8427e  e.txt\n" + sums);

    auto run = [&](const QByteArray &window) {
        QProcess process;
        process.setProgram(QString::fromUtf8(QUORVID_CHECK));
        // Three files at a time are allowed, so digests may finish in another order than the rows.
        process.setArguments(argumentsOf(QByteArrayList{"-j", "3"} + args));
        process.setWorkingDirectory(QFile::decodeName(m_folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("QUORVID_CHECK_WINDOW"), QString::fromLatin1(window));
        process.setProcessEnvironment(env);
        process.start();
        // The input is offered on each run, even if no operand is "-"; such a run simply does not
        // read it.
        return finished(process, input, 120000);
    };
    const Run whole = run("1000000");
    // Without this check two runs that failed to start would agree with one another. The lists
    // contain bad rows, so a real run has to end with 1 or 2.
    QVERIFY2(whole.status == 1 || whole.status == 2, whole.err.constData());
    QVERIFY(whole.err.endsWith(" not checked\n") || args.contains("--quiet"));
    // From one row at a time to windows below, at and just above the length of the lists, so edges
    // fall within a list and at its end.
    for (const QByteArray window : {"1", "2", "3", "4", "5", "7"}) {
        const Run windowed = run(window);
        QCOMPARE(windowed.out, whole.out);
        QCOMPARE(windowed.err, whole.err);
        QCOMPARE(windowed.status, whole.status);
    }
}

void TestCheck::sameResultsWhateverTheThreads()
{
    // Sizes from 0 to 127 KiB in a scrambled order, so files finish out of their list order.
    const QByteArray many = path("many");
    for (int i = 0; i < 2000; ++i) {
        // The product is cut at 128 KiB: file 1 has 7919 bytes, file 17 has 134623 - 131072 =
        // 3551. As 7919 is odd, the 2000 sizes are all different. The largest product is below 16
        // million and fits an int.
        QByteArray bytes((i * 7919) % 131072, char('a' + i % 26));
        // Padding to four digits makes the order of the names that of the numbers, which the
        // expected text below relies on.
        writeFile(typed(many + "/f" + QByteArray::number(i).rightJustified(4, '0')), bytes);
    }
    QCOMPARE(check({"--create", "-j", "1", typed(many + "/list.fpt"), many}).status, 0);
    const QByteArray list = readFile(typed(many + "/list.fpt"));
    QCOMPARE(list.count('\n'), 2000);
    // The list is removed so that the second run starts from the same folder as the first and does
    // not replace a file.
    QVERIFY(QFile::remove(QFile::decodeName(typed(many + "/list.fpt"))));
    QCOMPARE(check({"--create", "-j8", typed(many + "/list.fpt"), many}).status, 0);
    // One worker and eight have to write the same bytes, whichever file was digested first.
    QCOMPARE(readFile(typed(many + "/list.fpt")), list);

    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray name = typed(many + "/f" + QByteArray::number(i).rightJustified(4, '0'));
        // Removes 21 files (5, 102, 199 and so on) and changes 23 others (3, 92, 181 and so on).
        // No number below 2000 is in both groups, so the order of the two tests makes no
        // difference.
        if (i % 97 == 5) {
            QVERIFY(QFile::remove(QFile::decodeName(name)));
            expected += "NOK " + name + ": the file is missing\n";
        } else if (i % 89 == 3) {
            writeFile(name, "changed");
            expected += "NOK " + name + ": the file has changed\n";
        } else {
            expected += "OK  " + name + '\n';
        }
    }
    // Both runs are held against the text built above, not just against each other, so a mistake
    // that they share is found as well.
    const Run verifyOne = check({"-j", "1", typed(many + "/list.fpt")});
    const Run verifyEight = check({"-j", "8", typed(many + "/list.fpt")});
    QCOMPARE(verifyOne.out, expected);
    QCOMPARE(verifyEight.out, expected);
    QCOMPARE(verifyOne.err, verifyEight.err);
    QCOMPARE(verifyOne.status, 1);
    QCOMPARE(verifyEight.status, 1);
}

void TestCheck::interruptLeavesNothing_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("list");

    QTest::addRow("create") << QByteArrayList{"-j", "2", "--create", "DIR/week.fpt", "DIR"}
                            << QByteArray("DIR/week.fpt");
    QTest::addRow("create md5sum")
        << QByteArrayList{"-j", "2", "--md5sum", "--create", "DIR/sums.md5", "DIR"}
        << QByteArray("DIR/sums.md5");
    // DIR is the folder of the large files in this test, so the list lies one level above it.
    // There is no new list to look for, hence the empty second column.
    QTest::addRow("verify") << QByteArrayList{"-j", "1", "DIR/../big.fpt"} << QByteArray();
}

void TestCheck::interruptLeavesNothing()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: signals");
#else
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, list);
    // 16 GiB of holes: minutes of work, so the run is still digesting when the signal comes.
    const QByteArray big = path("big");
    QByteArray bigList;
    for (int i = 0; i < 16; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        QFile file(QFile::decodeName(writeFile(big + '/' + name, "")));
        // Each file claims one GiB without using the disk. Reading it still costs the time of a
        // real one.
        QVERIFY(file.resize(qint64(1) << 30));
        bigList += Hello + '+' + "big/" + name + "\r\n";
    }
    writeFile(path("big.fpt"), bigList);
    // Taken before the start, so that a temporary file left by the interrupted run shows as an
    // extra entry.
    const QStringList before = entriesOf(big);
    for (QByteArray &arg : args)
        arg.replace("DIR", big);

    QProcess process;
    startCheck(process, args);
    QVERIFY(process.waitForStarted());
    // Interrupted once it is reading: one of the files is open.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
    // Looks through the links of the process's open descriptors for one that leads to a large
    // file. Sending the signal earlier could hit the program before it has set up anything.
    auto readingAFile = [&] {
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
        for (const QString &fd : entries) {
            if (QFile::symLinkTarget(fds + u'/' + fd).startsWith(QFile::decodeName(big + "/f")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(readingAFile(), 20000);
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    // Five seconds are far less than the files need, so the program has to stop in the middle of
    // one.
    QVERIFY(process.waitForFinished(5000));
    // Ended by the signal itself, so that a calling shell sees it.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // For a child that was ended by a signal Qt reports a crash and gives the signal's number as
    // the exit code.
    QCOMPARE(process.exitCode(), SIGINT);
    QCOMPARE(entriesOf(big), before);
    if (!list.isEmpty())
        QVERIFY(!QFile::exists(QFile::decodeName(list.replace("DIR", big))));
#endif
}

void TestCheck::progressOnlyOnTerminal()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: pseudo-terminals");
#else
    writeFile(path("week.fpt"), Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n");
    // Runs the program with just its standard error on a new terminal and returns what appeared
    // there. Standard output stays a pipe. Failures come back as a text in angle brackets, which
    // no expectation matches.
    auto onTerminal = [&](const QByteArrayList &args) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return QByteArray("<no terminal>");
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        QProcess process;
        // Runs in the child between fork and exec, after Qt has set up its pipes, and puts the
        // terminal in the place of the one for standard error.
        process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        startCheck(process, args);
        process.waitForFinished(60000);
        ::close(slave);
        QByteArray seen;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        // The program has ended and the slave is closed, so what is left in the terminal can be
        // read until an error or the end; non-blocking mode keeps this from waiting.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
        ::close(master);
        return process.exitCode() == 0 ? seen : QByteArray("<failed>");
    };

    const QByteArray shown = onTerminal({path("week.fpt")});
    // The total is known in advance: five bytes in a.txt and none in e.txt.
    QVERIFY2(shown.contains("/2 files, ") && shown.contains(" of 5 B"), shown);
    // A carriage return and the sequence that erases to the end of the line: the progress line is
    // wiped before other text takes its place.
    QVERIFY2(shown.contains("\r\033[K"), shown);
    // The terminal turns the line feed into CR LF. The counts have to come last and whole, with no
    // progress text left behind them.
    QVERIFY2(shown.endsWith("2 OK, 0 NOK, 0 not checked\r\n"), shown);

    const QByteArray off = onTerminal({"--no-progress", path("week.fpt")});
    QCOMPARE(off, QByteArray("2 OK, 0 NOK, 0 not checked\r\n"));
#endif
}

// Says what the test does once the script is running and how it should end. The scripts need
// different signals at different moments, so each has its own branch.
enum class ShellCase { CtrlCEndsLoop, HangUpIgnored, CtrlCWithOutputBlocked, PipeClosed };
Q_DECLARE_METATYPE(ShellCase)

void TestCheck::signalsAsShellsExpect_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<ShellCase>("kind");

    // A shell goes on with its loop if a program merely exits after Ctrl-C. It gives up when the
    // program died of the signal, so "went on" must not appear.
    QTest::addRow("Ctrl-C ends a for loop")
        << QByteArray("for l in 1 2 3; do \"$QC\" -j 1 huge.fpt; echo \"went on after $l\"; done")
        << ShellCase::CtrlCEndsLoop;
    // A script's "&" ignores SIGINT too; SIGTERM, which stays, shows the hang-up was ignored.
    QTest::addRow("a hang-up under nohup is ignored")
        << QByteArray("nohup \"$QC\" -j 1 huge.fpt > nohup.txt 2>&1 & echo \"pid=$!.\"; "
                      "wait $!; echo \"status=$?.\"")
        << ShellCase::HangUpIgnored;
    // The FIFO is open for reading but nobody takes anything out, so the program gets stuck in a
    // write to standard output.
    QTest::addRow("Ctrl-C while standard output is not read")
        << QByteArray("\"$QC\" -j 1 --no-progress many.fpt > out.fifo; echo went on")
        << ShellCase::CtrlCWithOutputBlocked;
    // The reader leaves after one line. PIPESTATUS gives the status of the first program in the
    // pipe, which bash has and a plain POSIX shell has not.
    QTest::addRow("a closed pipe ends the run quietly")
        << QByteArray("\"$QC\" -j 1 many.fpt 2> err.txt | head -1; "
                      "echo \"status=${PIPESTATUS[0]}.\"")
        << ShellCase::PipeClosed;
}

void TestCheck::signalsAsShellsExpect()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: signals through bash on a pseudo-terminal");
#else
    QFETCH(QByteArray, script);
    QFETCH(ShellCase, kind);
    // Sixteen GiB to read for one row, so the program is still busy when the signal comes, on fast
    // machines too.
    QVERIFY(!writeSparse(path("huge"), qint64(16) << 30).isEmpty());
    writeFile(path("huge.fpt"), Hello + "+huge\r\n");
    // Far more result lines than a pipe holds.
    QByteArray many;
    // At 31 bytes or more for a line the result comes to over 600 kB, while a pipe on Linux
    // normally holds 64 KiB. No digesting is needed, since the files are missing.
    for (int i = 0; i < 20000; ++i)
        many += Hello + "+gone" + QByteArray::number(i) + "\r\n";
    writeFile(path("many.fpt"), many);
    QCOMPARE(::mkfifo(path("out.fifo").constData(), 0600), 0);
    // The reader that never reads, open before the shell opens the FIFO for writing.
    const int fifo = ::open(path("out.fifo").constData(), O_RDONLY | O_NONBLOCK);
    // Opening a FIFO for reading succeeds at once in non-blocking mode even if it has no writer.
    // The shell's own opening for writing would otherwise wait for a reader.
    QVERIFY(fifo >= 0);
    const auto closeFifo = qScopeGuard([fifo] { ::close(fifo); });

    TerminalShell shell(script, m_folder);
    QVERIFY(shell.started());
    switch (kind) {
    case ShellCase::CtrlCEndsLoop: {
        // The total in the progress line shows that the program has read its list and is at work.
        QVERIFY2(shell.waitFor(" of 16.0 GiB"), shell.output());
        shell.type("\x03");
        const int status = shell.waitForEnd();
        // The status is that of bash, which ends itself by SIGINT after its child has died of it.
        // That proves the child did not exit in some other way.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT, shell.output());
        QVERIFY2(!shell.output().contains("went on"), shell.output());
        break;
    }
    case ShellCase::HangUpIgnored: {
        QVERIFY2(shell.waitFor("."), shell.output());
        const QByteArray out = shell.output();
        // The script prints the number of the background process between "pid=" and a full stop,
        // for example "pid=4711.", which marks the end of the digits.
        const qint64 pid = out.mid(out.indexOf("pid=") + 4).split('.').front().toLongLong();
        QVERIFY2(pid > 0, out);
        // The signals are sent once the large file is open, that is, when the program has dealt
        // with its signal settings.
        QTRY_VERIFY_WITH_TIMEOUT(hasOpen(pid, path("huge")), 20000);
        QCOMPARE(::kill(pid_t(pid), SIGHUP), 0);
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        const int status = shell.waitForEnd();
        QVERIFY2(WIFEXITED(status), shell.output());
        // 143 is 128 + 15, the shell's way to say that SIGTERM ended the child. Had the hang-up
        // been obeyed the number would be 128 + 1 = 129.
        QVERIFY2(shell.output().contains("status=143."), shell.output());
        break;
    }
    case ShellCase::CtrlCWithOutputBlocked: {
        const int capacity = ::fcntl(fifo, F_GETPIPE_SZ);
        QVERIFY(capacity > 0);
        // Counts the bytes that wait in the FIFO, or gives -1 on an error, which the comparison
        // below does not accept.
        auto unread = [fifo] {
            int bytes = 0;
            return ::ioctl(fifo, FIONREAD, &bytes) == 0 ? bytes : -1;
        };
        // The writer blocks once less room is left than one buffer of standard output.
        QTRY_VERIFY_WITH_TIMEOUT(unread() > capacity - 4096, 30000);
        QElapsedTimer clock;
        clock.start();
        shell.type("\x03");
        const int status = shell.waitForEnd(10000);
        const qint64 took = clock.elapsed();
        QVERIFY2(status != -1, "still running 10 s after Ctrl-C");
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT, shell.output());
        // The program has to get out of the blocked write at once. Waiting for the output to be
        // taken would last until the timeout, as there is no reader.
        QVERIFY2(took < 1000, QByteArray::number(took) + " ms");
        QVERIFY2(!shell.output().contains("went on"), shell.output());
        break;
    }
    case ShellCase::PipeClosed: {
        const int status = shell.waitForEnd();
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, shell.output());
        // 141 is 128 + 13: the program was ended by SIGPIPE, as other tools in a pipe are. It must
        // not write a message about it, so the file with its errors stays empty.
        QCOMPARE(shell.output(), QByteArray("NOK gone0: the file is missing\r\nstatus=141.\r\n"));
        QCOMPARE(readFile(path("err.txt")), QByteArray());
        break;
    }
    }
#endif
}

// Under a memory limit some threads start and a later one cannot: the run says so and ends with
// status 2, never an abort, and a run that fits the limit verifies as without one.
void TestCheck::threadShortageIsAnError()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: thread limits and /proc");
#else
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than any limit leaves");
#endif
    QByteArray list;
    for (int i = 0; i < 64; ++i) {
        // Small files with known content, so a run that gets going has nothing to report in quiet
        // mode.
        const QByteArray name = "f" + QByteArray::number(i);
        writeFile(path("many/" + name), "hello");
        list += Hello + '+' + name + "\r\n";
    }
    writeFile(path("many/list.fpt"), list);

    // The program's own size, once it reads its list from standard input (a pipe: the list's
    // descriptor is a fourth one to a pipe), is where the limits start.
    QProcess waiting;
    startCheck(waiting, {"-"});
    QVERIFY(waiting.waitForStarted());
    // Counts the open descriptors that are pipes. Three belong to standard input, output and
    // error, and a fourth shows that the list is being read.
    auto pipesOpen = [pid = waiting.processId()] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        int pipes = 0;
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System))
            pipes += QFile::symLinkTarget(fds + u'/' + fd).contains(QLatin1String("pipe:"));
        return pipes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pipesOpen() >= 4, 10000);
    qint64 ownKiB = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(waiting.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    // The line has the form "VmSize:   123456 kB". What follows the colon is trimmed, and the part
    // before the next blank is the size in KiB.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            ownKiB = line.mid(7).trimmed().split(' ').front().toLongLong();
    }
    QVERIFY(ownKiB > 0);
    // Now the input ends, and the waiting program finds an empty list and stops.
    waiting.closeWriteChannel();
    QVERIFY(waiting.waitForFinished(10000));

    bool partlyStarted = false;
    bool passed = false;
    // 8 threads want 8 stacks of 8 MiB, and memory for their reads.
    for (qint64 extra = 4 * 1024; extra <= 160 * 1024; extra += 4 * 1024) {
        // The stack limit fixes what each new thread asks for, and the second limit is the
        // program's own size plus a growing allowance, both in KiB. With exec the program takes
        // the shell's place, so the status is its own.
        const QByteArray script = "ulimit -s 8192 && ulimit -v " +
                                  QByteArray::number(ownKiB + extra) +
                                  " && exec \"$QC\" -q -j 8 many/list.fpt";
        const Run run = shell(script, m_folder);
        const QByteArray &err = run.err;
        const QByteArray what = "limit +" + QByteArray::number(extra) + " KiB: " + err;
        // A run that hangs or is killed, as after an abort, has status -1 and fails here with the
        // limit named.
        QVERIFY2(run.status != -1, what);
        // Too small for the libraries to load: the program's own code never ran.
        if (err.contains("error while loading shared libraries") || err.startsWith("libgomp: "))
            continue;
        // Success under a limit has to look like success without one, with not a word printed.
        if (run.status == 0) {
            QVERIFY2(err.isEmpty() && run.out.isEmpty(), what);
            passed = true;
            continue;
        }
        QVERIFY2(run.status == 2, what);
        const QRegularExpression started(
            QStringLiteral("^quorvid-check: cannot start 8 threads \\(\\d started\\): "
                           "Resource temporarily unavailable; -j asks for fewer\n$"));
        // This is the case of interest: some threads run already when the next one fails. The text
        // must give their number and the system's reason.
        if (started.match(QString::fromLocal8Bit(err)).hasMatch())
            partlyStarted = true;
        else
            QVERIFY2(err == "quorvid-check: out of memory\n" ||
                         err.startsWith("quorvid-check: cannot start 8 threads: "),
                     what);
    }
    // The sweep goes in steps of 4 MiB up to 160 MiB, so on the way it has to meet both outcomes.
    // Without these two checks a range that misses one would pass unnoticed.
    QVERIFY(partlyStarted);
    QVERIFY(passed);
#endif
}

// Who writes the list that both programs then read, and whether in the plain or in the tagged
// form.
enum class ListMaker { Md5sum, Md5sumTag, Ours, OursTag };
Q_DECLARE_METATYPE(ListMaker)

void TestCheck::agreesWithMd5sum_data()
{
    QTest::addColumn<ListMaker>("maker");
    QTest::addColumn<bool>("throughInput");

    QTest::addRow("md5sum's lines on standard input") << ListMaker::Md5sum << true;
    QTest::addRow("md5sum --tag lines in a file") << ListMaker::Md5sumTag << false;
    QTest::addRow("our --tag lines read by md5sum -c") << ListMaker::OursTag << false;
    QTest::addRow("our lines on standard input") << ListMaker::Ours << true;
}

// The same list, the same files, the same options: the same verdicts and the same status, as the
// files change and go missing.
void TestCheck::agreesWithMd5sum()
{
#ifdef Q_OS_WIN
    QSKIP("md5sum is a Linux program here; scripts/windows test exchanges lists with it");
#else
    QFETCH(ListMaker, maker);
    QFETCH(bool, throughInput);
    const QByteArray folder = path("set");
    // Beside plain names there are one with a blank, one with a backslash and one with a line
    // break, the places where two readers of the format most easily disagree.
    const QByteArrayList names{"a.txt", "b.txt", "c.txt", "sp ace", "back\\slash", "new\nline"};
    for (const QByteArray &name : names)
        writeFile(folder + '/' + name, "content of " + name);

    QByteArray list;
    if (maker == ListMaker::Md5sum || maker == ListMaker::Md5sumTag) {
        const Run made =
            md5sum((maker == ListMaker::Md5sumTag ? QByteArrayList{"--tag"} : QByteArrayList{}) +
                       names,
                   folder);
        QCOMPARE(made.status, 0);
        list = made.out;
    } else {
        // The list goes to standard output, which keeps the run from adding a file to the folder.
        QByteArrayList args{"--md5sum", "--create", "-q", "-"};
        if (maker == ListMaker::OursTag)
            args.insert(1, "--tag");
        const Run made = check(args + names, folder);
        QCOMPARE(made.status, 0);
        list = made.out;
    }
    QCOMPARE(list.count('\n'), names.size()); // the newline in a name is written escaped
    // Written in any case, though the rows that use standard input do not read it. It is no
    // operand when the list is made.
    writeFile(folder + "/sums", list);

    const QList<QByteArrayList> optionSets{
        {}, {"--ignore-missing"}, {"--status"}, {"--status", "--ignore-missing"}};
    // Runs both programs with the same options on the same state of the files. The text in where
    // names state and options, so a failure within the loops can be placed.
    auto compareAll = [&](const char *state) {
        for (const QByteArrayList &options : optionSets) {
            const QByteArray where = QByteArray(state) + ", options: " + options.join(' ');
            const QByteArray operand = throughInput ? "-" : "sums";
            const QByteArray input = throughInput ? list : QByteArray();
            const Run theirs = md5sum(QByteArrayList{"-c"} + options + QByteArrayList{operand},
                                      folder, input);
            const Run ours =
                check(QByteArrayList{"--md5sum"} + options + QByteArrayList{operand}, folder,
                      input);
            // Equal statuses prove nothing if both runs broke down, since both would be -1.
            QVERIFY2(theirs.status >= 0 && ours.status >= 0, where);
            QVERIFY2(ours.status == theirs.status,
                     where + ": ours " + QByteArray::number(ours.status) + ", md5sum's " +
                         QByteArray::number(theirs.status));
            // The two word their lines differently, so both are brought to the common form first.
            // Order and number of the verdicts have to agree as well.
            QVERIFY2(verdictsOfOurs(ours.out) == verdictsOfMd5sum(theirs.out),
                     where + "\nours:\n" + ours.out + "md5sum's:\n" + theirs.out);
            if (options.contains("--status"))
                QVERIFY2(ours.out.isEmpty() && ours.err.isEmpty(), where + ": " + ours.err);
        }
    };
    compareAll("as made");
    writeFile(folder + "/b.txt", "changed");
    QVERIFY(QFile::remove(QFile::decodeName(folder + "/c.txt")));
    writeFile(folder + "/new\nline", "changed too");
    compareAll("one missing, two changed");
    // The last state has no file left at all, in which --ignore-missing may not lead to a pass in
    // one program and a failure in the other.
    for (const QByteArray &name : names)
        QFile::remove(QFile::decodeName(folder + '/' + name));
    compareAll("all missing");
#endif
}

void TestCheck::md5sumLinesAsMd5sumReadsThem_data()
{
    QTest::addColumn<QByteArray>("list");
    const QByteArray h = "5d41402abc4b2a76b9719d911017c592"; // "hello"
    const QByteArray x = "00000000000000000000000000000000";

    QTest::addRow("leading blanks and tabs") << "  " + h + "  a\n\t" + h + " *b\n";
    // In this form the name reaches to the last closing parenthesis that fits, so the third line
    // names "a)b". The blanks around the parentheses and the equals sign may vary.
    QTest::addRow("BSD lines") << "MD5 (a) = " + h + "\nMD5(b)=" + h + "\n  MD5 (a)b) = " + h +
                                      "\nMD5 (a)\t=\t" + h.toUpper() + "\nMD5 (b) = " + x + '\n';
    // The first line is marked and its doubled backslash stands for one; the second is not marked
    // and has just one. Both mean the same file.
    QTest::addRow("BSD line with an escaped name") << "\\MD5 (c\\\\d) = " + h + "\nMD5 (c\\d) = " +
                                                          h + '\n';
    // A blank at the end, two blanks before the parenthesis, small letters and a missing equals
    // sign. The last line is in the format, so the list as a whole is not refused.
    QTest::addRow("BSD lines not in the format")
        << "MD5 (a) = " + h + " \nMD5  (a) = " + h + "\nmd5 (a) = " + h + "\nMD5 (a) " + h +
               "\nMD5 (a) = " + h + '\n';
    // The form of the first line decides about the rest. It has one blank and then the name, so in
    // later lines what follows the first blank belongs to the name: " b" and a tab with "b", files
    // that do not exist.
    QTest::addRow("a bare name first: later names keep their blanks")
        << h + " a\n" + h + "  b\n" + h + " \tb\n";
    // The opposite order: the first line has a mode character after the blank, so later lines
    // without one are not in the format.
    QTest::addRow("a mode character first: a bare name is not in the format")
        << h + "  b\n" + h + " a\n" + h + "\ta\n";
    QTest::addRow("tab after the digest") << h + "\ta\n" + h + "\t*b\n";
    QTest::addRow("CR LF lines") << h + "  a\r\nMD5 (b) = " + h + "\r\n";
    QTest::addRow("a # after blanks is no comment") << "  # note\n# note\n" + h + "  a\n";
    QTest::addRow("missing and changed") << h + "  gone\n" + x + "  a\n" + h + "  b\n";
    // These last lists have no usable line, which leads to the special message checked in the
    // test.
    QTest::addRow("only comments") << QByteArray("# one\n\n# two\n");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("only lines not in the format") << QByteArray("hello\nMD5 (a)\n");
}

// Which lines are read, what they say, and the status, against md5sum -c itself. Our one
// difference: a line not in the format always makes the status 1.
void TestCheck::md5sumLinesAsMd5sumReadsThem()
{
#ifdef Q_OS_WIN
    QSKIP("md5sum is a Linux program here; scripts/windows test exchanges lists with it");
#else
    QFETCH(QByteArray, list);
    const QByteArray folder = path("md5");
    // The names that the lists above speak of, among them one that starts with a blank, one with a
    // parenthesis and one with a backslash. All have the same content, so one digest fits them.
    for (const char *name : {"a", "b", "a)b", " a", "c\\d"})
        writeFile(folder + '/' + name, "hello");
    writeFile(folder + "/sums", list);

    const Run theirs = md5sum({"-c", "--warn", "sums"}, folder);
    const Run ours = check({"--md5sum", "sums"}, folder);
    QCOMPARE(verdictsOfOurs(ours.out), verdictsOfMd5sum(theirs.out));
    // The same lines have to be called bad, by number, even though the messages have different
    // words.
    QCOMPARE(badLinesOfOurs(ours.err), badLinesOfMd5sum(theirs.err));
    if (theirs.err.contains("no properly formatted checksum lines found")) {
        QVERIFY2(ours.err.contains("quorvid-check: sums: no properly formatted MD5 checksum lines "
                                   "found\n"),
                 ours.err);
        QCOMPARE(theirs.status, 1);
        QCOMPARE(ours.status, 1);
    } else if (!badLinesOfOurs(ours.err).isEmpty()) {
        // The first branch covers a list without any good line, this one a list with some bad
        // lines. What remains has to match md5sum's status exactly.
        QCOMPARE(ours.status, 1);
    } else {
        QCOMPARE(ours.status, theirs.status);
    }
#endif
}

void TestCheck::createLeavesTheListOut_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("expected");

    QTest::addRow("our list among the files of *")
        << QByteArray("exec \"$QC\" --create week.fpt *") << QByteArray("week.fpt")
        << Hello + "+a.txt\r\n" + HelloBang + "+b.txt\r\n";
    // The list is named in three ways: bare, with "./" and by its full path. Comparing names as
    // text would miss the last two, so the file itself has to be recognised.
    QTest::addRow("our list named by another path")
        << QByteArray("exec \"$QC\" --create week.fpt ./week.fpt b.txt $PWD/week.fpt")
        << QByteArray("week.fpt") << HelloBang + "+b.txt\r\n";
    QTest::addRow("an md5sum list among the files of *")
        << QByteArray("exec \"$QC\" --md5sum --create sums.md5 *") << QByteArray("sums.md5")
        << QByteArray("5d41402abc4b2a76b9719d911017c592  a.txt\n"
                      "5a8dd3ad0756a93ded72b823b19dd877  b.txt\n");
}

// A list never holds itself: its old fingerprint would fail the very next check. On Windows the
// program expands the "*" that cmd hands it as typed.
void TestCheck::createLeavesTheListOut()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, expected);
    const QByteArray folder = path("set");
    writeFile(typed(folder + "/a.txt"), "hello");
    writeFile(typed(folder + "/b.txt"), "hello!");
    writeFile(typed(folder + '/' + list), "the previous list");

#ifdef Q_OS_WIN
    // The words of the script after 'exec "$QC"', as cmd passes them.
    QByteArrayList args = script.split(' ').mid(2);
    for (QByteArray &arg : args)
        arg = typed(arg.replace("$PWD", folder));
    const Run made = check(args, folder);
#else
    const Run made = shell(script, folder);
#endif
    // The note about the list appears once even if the list was named twice among the files. The
    // number is counted from the expected rows, and a single file is written as "file".
    QCOMPARE(made.err, "quorvid-check: " + list +
                           ": left out of itself: a list never holds its own fingerprint\n" +
                           QByteArray::number(expected.count('\n')) +
                           (expected.count('\n') == 1 ? " file in " : " files in ") + list + '\n');
    QCOMPARE(made.status, 0);
    QCOMPARE(readFile(folder + '/' + list), expected);

    const bool md5sumList = list.endsWith(".md5");
    // Verifying the new list at once has to pass without a word, which it could not if the list
    // held its own old fingerprint.
    const Run verified = check(md5sumList ? QByteArrayList{"--md5sum", "-q", list}
                                          : QByteArrayList{"-q", list},
                               folder);
    QCOMPARE(verified.out, QByteArray());
    QCOMPARE(verified.status, 0);
#ifndef Q_OS_WIN
    if (md5sumList)
        QCOMPARE(md5sum({"-c", "--quiet", list}, folder).status, 0);
#endif
}

// "-" is standard input for a list to verify and standard output for a new one; its names are
// taken from the current folder.
void TestCheck::standardStreams()
{
#ifdef Q_OS_WIN
    QSKIP("md5sum is a Linux program here; scripts/windows test exchanges lists with it; and a sparse 16 GiB file");
#else
    const Run made = check({"--create", "-", "a.txt", "./e.txt"}, m_folder);
    // Our format keeps the bare name, so the "./" is gone. The count goes to standard error, which
    // leaves the list on standard output ready for a pipe.
    QCOMPARE(made.out, Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n");
    QCOMPARE(made.err, QByteArray("2 files in -\n"));
    QCOMPARE(made.status, 0);
    QVERIFY(!QFile::exists(QFile::decodeName(path("-"))));

    const Run verified = check({"-"}, m_folder, made.out);
    QCOMPARE(verified.out, QByteArray("OK  a.txt\nOK  e.txt\n"));
    QCOMPARE(verified.status, 0);
    // The same list from the sub-folder finds nothing, which shows that names are taken from the
    // current folder when the list has no place of its own.
    const Run elsewhere = check({"-q", "-"}, m_folder + "/sub", made.out);
    QCOMPARE(elsewhere.out, QByteArray("NOK a.txt: the file is missing\n"
                                       "NOK e.txt: the file is missing\n"));

    const Run sums = check({"--md5sum", "--create", "-", "a.txt", "sub/../e.txt"}, m_folder);
    // In md5sum's format the path is kept as typed, and both programs find the file through it.
    QCOMPARE(sums.out, QByteArray("5d41402abc4b2a76b9719d911017c592  a.txt\n"
                                  "d41d8cd98f00b204e9800998ecf8427e  sub/../e.txt\n"));
    QCOMPARE(md5sum({"-c", "--quiet", "-"}, m_folder, sums.out).status, 0);
    const Run read = check({"--md5sum", "-"}, m_folder, sums.out);
    QCOMPARE(read.out, QByteArray("OK  a.txt\nOK  sub/../e.txt\n"));
    QCOMPARE(read.status, 0);

    // An empty standard input is an empty list.
    const Run nothing = check({"-"}, m_folder, QByteArray());
    QCOMPARE(nothing.err, "quorvid-check: -: the list holds no rows\n" + summary(0, 0, 0));
    QCOMPARE(nothing.status, 1);
#endif
}

// Within one large file the progress line counts the bytes read, with the rate and time left.
void TestCheck::progressCountsBytesOfALargeFile()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: a pseudo-terminal and a sparse 16 GiB file");
#else
    QVERIFY(!writeSparse(path("huge"), qint64(16) << 30).isEmpty());
    writeFile(path("huge.fpt"), Hello + "+huge\r\n");
    // With exec the program takes the shell's place, so the wait status at the end is the
    // program's own and not bash's report of it.
    TerminalShell shell("exec \"$QC\" -j 1 huge.fpt", m_folder);
    QVERIFY(shell.started());

    // Stands for a line like "0/1 files, 1.5 GiB of 16.0 GiB, 2.0 GiB/s, 0:07 left". The first two
    // groups are the number and the unit of what has been read.
    static const QRegularExpression line(QStringLiteral(
        "^0/1 files, ([0-9.]+) (B|KiB|MiB|GiB) of 16\\.0 GiB, [0-9.]+ (B|KiB|MiB|GiB)/s, "
        "[0-9:]+ left"));
    // The progress line is rewritten after a carriage return, so splitting there gives its
    // successive states. Pieces that are something else are passed over.
    auto counts = [&] {
        QList<double> bytes;
        for (const QByteArray &part : shell.output().split('\r')) {
            const QRegularExpressionMatch match = line.match(QString::fromLatin1(part));
            if (!match.hasMatch())
                continue;
            const QStringList units{QStringLiteral("B"), QStringLiteral("KiB"),
                                    QStringLiteral("MiB"), QStringLiteral("GiB")};
            // The position of the unit gives its power of 1024: MiB is at 2, so 1.5 MiB counts as
            // 1.5 times 2 to the 20th.
            bytes << match.captured(1).toDouble() *
                         double(qint64(1) << (10 * units.indexOf(match.captured(2))));
        }
        return bytes;
    };
    // Three lines with more bytes each time, while no file is done.
    auto growing = [&] {
        shell.readFor(50);
        const QList<double> bytes = counts();
        // Two rises mean three growing values. Equal neighbours are allowed, because the shown
        // number is rounded and may stand still for a moment.
        int rises = 0;
        for (qsizetype i = 1; i < bytes.size(); ++i)
            rises += bytes[i] > bytes[i - 1];
        return rises >= 2;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(growing(), shell.output(), 60000);
    // The test has seen enough and stops the run, which would otherwise go on for the whole file.
    shell.type("\x03");
    const int status = shell.waitForEnd();
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
#endif
}

// Descriptors are the program's own: with few of them, every file is still read and none is
// called unreadable; with none left for a file at all, the run says so and ends with status 2.
void TestCheck::fewDescriptorsStillVerify()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: ulimit -n through bash");
#else
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizers' checks open descriptors of their own");
#endif
    // All 64 files are fine, so any line about one of them is a lack of descriptors wrongly put
    // down to the file.
    QByteArray list;
    for (int i = 0; i < 64; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        writeFile(path("many/" + name), "hello");
        list += Hello + '+' + name + "\r\n";
    }
    writeFile(path("many/list.fpt"), list);
    bool passed = false;
    // The limits count the descriptors that the shell hands on as well.
    for (const char *limit : {"4", "5", "6", "8", "12", "16"}) {
        // Three descriptors go to the standard streams, so a limit of 4 leaves one for whatever
        // else is opened.
        const Run run = shell(QByteArray("ulimit -n ") + limit +
                                  " && exec \"$QC\" -q -j 4 many/list.fpt",
                              m_folder);
        const QByteArray what = QByteArray("ulimit -n ") + limit + ": " + run.out.left(200) + run.err;
        if (run.err.contains("error while loading shared libraries"))
            continue;
        // A file that could not be opened for want of descriptors must not be listed as NOK,
        // whatever the status.
        QVERIFY2(run.out.isEmpty(), what);
        if (run.status == 0) {
            QVERIFY2(run.err.isEmpty(), what);
            passed = true;
        } else {
            // The other permitted ending: nothing verified, the reason given and status 2.
            QVERIFY2(run.status == 2 && run.err.endsWith(": Too many open files\n"), what);
        }
    }
    // At least one of the limits has to be enough, or the loop would have tested failures alone.
    QVERIFY(passed);
#endif
}

void TestCheck::listsThatWaitNeverEndOrGrowTooLarge_data()
{
    QTest::addColumn<QByteArray>("script"); // run by bash in the scratch folder, "$QC" the program
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");    // its whole standard error, or how it starts
    QTest::addColumn<bool>("underLimit");   // runs under a memory limit

    const QByteArray tooLarge = "quorvid-check: -: too large for the memory available: its rows "
                                "would take more than ";
    // One row takes 47 + 1 + 5 + 2 = 55 bytes, so a limit of 50 breaks off the writing within the
    // first row. The old list has to stay, and no part of the new one may be left in the folder.
    QTest::addRow("size limit: the old list stays")
        << QByteArray("prlimit --fsize=50 \"$QC\" --create -q week.fpt e.txt a.txt") << 2
        << QByteArray("quorvid-check: week.fpt: File too large\n") << false;
    // The program opens the FIFO before there is a writer and has to wait for it. An end of file
    // taken too early would look like an empty list.
    QTest::addRow("FIFO whose writer opens a second later")
        << QByteArray("mkfifo later; (sleep 1; cat week.fpt > later) & \"$QC\" -q later") << 0
        << QByteArray() << false;
    // Names in md5sum's format are paths: those of our format would lie in /dev/fd/.
    QTest::addRow("md5sum's format from a process substitution a second late")
        << QByteArray("\"$QC\" -q --md5sum <(sleep 1; md5sum a.txt e.txt)") << 0 << QByteArray()
        << false;
    // A device has no end, so it is recognised by its kind before reading starts.
    QTest::addRow("/dev/zero: refused at once")
        << QByteArray("\"$QC\" -q /dev/zero") << 2
        << QByteArray("quorvid-check: /dev/zero: a character device, not a list file\n") << false;
    QTest::addRow("md5sum's format, /dev/zero: refused at once")
        << QByteArray("\"$QC\" -q --md5sum /dev/zero") << 2
        << QByteArray("quorvid-check: /dev/zero: a character device, not a list file\n") << false;
    // Piped, the bytes are no device: the memory bound stops them, under a limit of 1 GB.
    QTest::addRow("endless zero bytes, one line without end")
        << QByteArray("head -c 8G /dev/zero | \"$QC\" -q -") << 2 << tooLarge << true;
    // The rows are well formed, with the CR put in by sed, and so the bound has to count rows and
    // not just the length of a single line.
    QTest::addRow("endless rows") << QByteArray("yes " + Hello + "+name | sed 's/$/\\r/' | \"$QC\" -q -")
                                  << 2 << tooLarge << true;
    QTest::addRow("md5sum's format, endless zero bytes")
        << QByteArray("head -c 8G /dev/zero | \"$QC\" -q --md5sum -") << 2 << tooLarge << true;
}

void TestCheck::listsThatWaitNeverEndOrGrowTooLarge()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs, /dev/zero and bash's process substitution");
#else
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QFETCH(bool, underLimit);
#if defined(__SANITIZE_ADDRESS__)
    if (underLimit)
        QSKIP("the address sanitizer reserves more address space than any limit leaves");
#endif
    const QByteArray list = Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n";
    writeFile(path("week.fpt"), list);
    const QStringList before = entriesOf(m_folder);

    // A limit on the address space, as ulimit -v sets it: far below the machine's memory, so
    // that only the bound can stop the list in time.
    const QByteArray limited = underLimit ? "ulimit -v 1000000 && " : "";
    const Run run = shell(limited + script, m_folder, QStringLiteral("bash"));
    const QByteArray &shown = run.err;
    // An expected text that is complete ends with a line break or is empty. Otherwise it is the
    // start of a message whose number depends on the machine, and just its beginning and its unit
    // are compared.
    if (err.endsWith('\n') || err.isEmpty())
        QCOMPARE(shown, err);
    else
        QVERIFY2(shown.startsWith(err) && shown.endsWith(" MiB\n"), shown);
    QCOMPARE(run.status, status);
    // The list of the folder has to be unharmed after each script, also after the one that tried
    // to rewrite it.
    QCOMPARE(readFile(path("week.fpt")), list);
    // The script with the FIFO leaves that FIFO behind, so its folder is not compared.
    if (!script.contains("mkfifo"))
        QCOMPARE(entriesOf(m_folder), before);
#endif
}

// Each row: where the command runs and what it makes, and the find that lists the same files
// (run in the list's folder, the list itself left out).
void TestCheck::createTreeAsFindListsIt_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("listFolder");
    QTest::addColumn<QByteArray>("find");
    QTest::addRow("list in its tree, links left out")
        << QByteArrayList{"tree/sums.md5", "tree"} << QByteArray("tree") << QByteArray("find .");
    // With -L links to files and folders are followed, in our program and in find alike. A link
    // that leads back up must not send either into an endless walk.
    QTest::addRow("list in its tree, links followed")
        << QByteArrayList{"-L", "tree/sums.md5", "tree/"} << QByteArray("tree")
        << QByteArray("find -L .");
    // Here the names start with "tree/", because they are given from the list's folder and not
    // from the operand.
    QTest::addRow("list above its tree")
        << QByteArrayList{"sums.md5", "./tree"} << QByteArray(".") << QByteArray("find tree");
}

void TestCheck::createTreeAsFindListsIt()
{
#ifdef Q_OS_WIN
    QSKIP("md5sum and find are Linux programs here; the tree holds symbolic links");
#else
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, listFolder);
    QFETCH(QByteArray, find);
    // Three levels, blanks and a newline in names, names that sort otherwise as whole paths
    // ("a-b", "a/c", "a0"), links to a file, to a folder, to nothing and up into a loop.
    for (const char *name : {"tree/top file", "tree/a-b", "tree/a/c", "tree/a0",
                             "tree/one/x", "tree/one/two/y\nz", "tree/one/two/three/deep"})
        writeFile(path(name), name);
    // Each pair is the target and the place of the link. Two lead to a file and to a folder, one
    // to nothing, and the last climbs back to "tree" itself.
    for (const auto &[target, link] : {std::pair{"../top file", "tree/one/to file"},
                                       {"one", "tree/to folder"}, {"nowhere", "tree/gone"},
                                       {"../..", "tree/one/two/up"}})
        QCOMPARE(::symlink(target, path(link).constData()), 0);

    const Run made = check(QByteArrayList{"--md5sum", "--create", "-r", "-q"} + args, m_folder);
    QCOMPARE(made.err, QByteArray());
    QCOMPARE(made.status, 0);
    const QByteArray list = m_folder + '/' + listFolder + "/sums.md5";
    const QByteArray sums = readFile(list);

    // md5sum's own lines for what find lists, in the byte order of the paths.
    const Run expected =
        shell(find + " -type f ! -name sums.md5 -print0 2>/dev/null | LC_ALL=C sort -z |"
                     " sed -z 's|^\\./||' | xargs -0 md5sum --",
              m_folder + '/' + listFolder);
    QCOMPARE(expected.status, 0);
    // Seven files were written, and with links followed there are more. The check keeps a find
    // that printed nothing from agreeing with an empty list.
    QVERIFY(expected.out.count('\n') >= 7);
    QCOMPARE(sums, expected.out);

    // Both programs run in the list's folder, because its names are relative to that place.
    const Run coreutils = md5sum({"-c", "--quiet", "sums.md5"}, m_folder + '/' + listFolder);
    QCOMPARE(coreutils.out + coreutils.err, QByteArray());
    QCOMPARE(coreutils.status, 0);
    QCOMPARE(check({"--md5sum", "-q", "sums.md5"}, m_folder + '/' + listFolder).status, 0);
#endif
}

// Our format keeps bare names: a tree goes in only when all its files lie in the list's folder.
void TestCheck::createTreeInOurFormat_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("list");
    // Sub-folders are allowed here as long as no file lies in them, so the two empty ones made by
    // the test do no harm.
    QTest::addRow("no file below the folder")
        << QByteArrayList{"DIR/week.fpt", "DIR"} << QByteArray("2 files in DIR/week.fpt\n") << 0
        << Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n";
    QTest::addRow("a file in a sub-folder")
        << QByteArrayList{"DIR/week.fpt", "DIR"}
        << QByteArray("quorvid-check: DIR/sub/deeper.txt: in a sub-folder of the list's folder "
                      "DIR/: a Quorvid list keeps only bare names; --md5sum writes the list of "
                      "a whole tree\nquorvid-check: DIR/week.fpt: not written\n")
        << 2 << QByteArray("<unreadable>");
    // The folder is refused even though it lies below the list's own, since its files could not be
    // found by bare names.
    QTest::addRow("another folder")
        << QByteArrayList{"DIR/week.fpt", "DIR/sub"}
        << QByteArray("quorvid-check: DIR/sub: not the list's folder DIR/: a Quorvid list keeps "
                      "only bare names; --md5sum writes the list of a whole tree\n"
                      "quorvid-check: DIR/week.fpt: not written\n")
        << 2 << QByteArray("<unreadable>");
}

void TestCheck::createTreeInOurFormat()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, err);
    QFETCH(int, status);
    QFETCH(QByteArray, list);
    QVERIFY(QDir().mkpath(QFile::decodeName(path("empty/emptier"))));
    // The file below is made just for the rows that expect a refusal; in the first row it would be
    // the reason for one.
    if (status != 0)
        writeFile(path("sub/deeper.txt"), "below");
    for (QByteArray &arg : args)
        arg = withFolder(arg);
    const Run run = check(QByteArrayList{"--create", "-r"} + args);
    QCOMPARE(run.err, withFolder(err));
    QCOMPARE(run.status, status);
    // For a refused run this shows that no list was created at all, for there was none before.
    QCOMPARE(readFile(path("week.fpt")), list);
}

void TestCheck::createTreeRefusesAnUnreadableFolder()
{
#ifdef Q_OS_WIN
    QSKIP("mode bits; the refusal itself is the walk's, which tst_foldertree tests");
#else
    writeFile(path("tree/a"), "a");
    writeFile(path("tree/locked/b"), "b");
    writeFile(path("tree/z"), "z");
    QCOMPARE(::chmod(path("tree/locked").constData(), 0), 0);
    // Root reads any folder: the command then runs as nobody, who may read the rest.
    QCOMPARE(::chmod(m_folder.constData(), 0755), 0);
    // Root may read a folder whatever its mode bits say, which would make the test meaningless. In
    // that case the program is started under another user and group, with the extra groups
    // dropped.
    const QByteArray asNobody = ::geteuid() == 0
                                    ? "setpriv --reuid=" + QByteArray::number(NobodyId) +
                                          " --regid=" + QByteArray::number(NobodyId) +
                                          " --clear-groups "
                                    : QByteArray();
    const Run run = shell(asNobody + "\"$QC\" --md5sum --create -r - tree", m_folder);
    // Although the list goes to standard output, none of it may appear: the readable files before
    // the locked folder must not come out as a list that looks complete.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray("quorvid-check: tree/locked: Permission denied\n"
                                 "quorvid-check: -: not written\n"));
    QCOMPARE(run.status, 2);
    // The bits are restored so that the scratch folder can be removed when the test ends.
    QCOMPARE(::chmod(path("tree/locked").constData(), 0700), 0);
#endif
}

void TestCheck::unfinishedSaveIsToldAndKept_data()
{
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<bool>("link"); // what lies under the copy's name is a link, not a copy
    QTest::addColumn<int>("status");
    // Every row is OK, but the list may have lost rows: a scheduled check must not pass.
    QTest::addRow("told, status 1") << QByteArrayList{} << false << 1;
    QTest::addRow("--status: told all the same") << QByteArrayList{"--status"} << false << 1;
    QTest::addRow("md5sum's format: told") << QByteArrayList{"--md5sum"} << false << 1;
    QTest::addRow("a link under a copy's name: nothing told") << QByteArrayList{} << true << 0;
}

void TestCheck::unfinishedSaveIsToldAndKept()
{
    QFETCH(QByteArrayList, options);
    QFETCH(bool, link);
    QFETCH(int, status);
#ifdef Q_OS_WIN
    if (link)
        QSKIP("POSIX case: symbolic links");
#endif
    // The list's text has to suit the option: the digest of a.txt without colons and in small
    // letters for md5sum's format, two rows in our own otherwise.
    const bool md5sum = options.contains("--md5sum");
    const QByteArray list = path("week.fpt");
    writeFile(list, md5sum ? QByteArray(HelloLower).replace(":", "") + "  a.txt\n"
                           : Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n");
    // Such a copy lies in the same folder as its list. Its name is a dot, the list's name, a fixed
    // word and twelve characters that here are simply made up.
    const QByteArray copy = path(".week.fpt.quorvid-old.AbCdEfGhIjK7");
    const QByteArray older = "the list as it was\r\n";
#ifndef Q_OS_WIN
    if (link)
        QCOMPARE(::symlink("a.txt", copy.constData()), 0);
    else
#endif
        writeFile(copy, older);
    NativeFileSystem fs;
    // The message shows the path with its links resolved. The temporary folder may itself be
    // reached through a link, so the expected text has to be resolved in the same way.
    const QByteArray shownCopy = fs.resolveLinks(copy);

    const Run run = check(options + QByteArrayList{list}, m_folder);
    QCOMPARE(run.status, status);
    const QByteArray notice = "quorvid-check: " + list +
                              ": an earlier save of this list did not finish, so the list may be "
                              "incomplete; the list as it was before that save is in " +
                              shownCopy +
                              ". Compare the two: to go back to the old list, rename that file "
                              "over the list; to keep the list as it is, delete that file\n";
    // The notice has to appear in each case but that of the link, and with --status as well, which
    // otherwise silences the run.
    QCOMPARE(run.err.contains(notice), !link);
    // The position shows that the notice stands before the line of counts. With --status there is
    // no such line to compare with.
    if (!link && !options.contains("--status"))
        QVERIFY2(run.err.indexOf(notice) < run.err.indexOf(" OK, "), run.err); // said last
    // The second half makes a new list in our format and needs a real copy, so the other rows end
    // here.
    if (link || md5sum)
        return;

    // A new list of the folder: whole, without the copy in it, and the copy stays as it was.
    const Run created = check({"--create", list, m_folder}, m_folder);
    QCOMPARE(created.status, 0);
    QVERIFY2(created.err.contains("quorvid-check: " + list +
                                  ": an earlier save of this list did not finish; the list as it "
                                  "was before it is still in " +
                                  shownCopy),
             created.err);
    // Making a new list does not settle which of the two old states was right, so the copy must
    // not be deleted or rewritten. The next check therefore gives status 1 again.
    QCOMPARE(readFile(copy), older);
    QVERIFY2(!readFile(list).contains("quorvid-old"), readFile(list));
    const Run again = check({list}, m_folder);
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(notice), again.err);
}

void TestCheck::killedCreateLeavesTheOldListWhole()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: inotify, hard links and SIGKILL");
#else
    // A list of many files with long names, a few megabytes, rewritten in place (it has a second
    // link): the process is killed as soon as the list itself begins to change.
    const QByteArray folder = path("many");
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    const QByteArray list = folder + "/list.fpt";
    // Long names make long rows, so the list takes several megabytes and its rewriting lasts long
    // enough to be caught halfway.
    const QByteArray longName(180, 'n');
    const auto addFiles = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            writeFile(folder + '/' + longName + QByteArray::number(i), "");
    };
    addFiles(0, 15000);
    QCOMPARE(check({"--create", list, folder}, m_folder).status, 0);
    QCOMPARE(::link(list.constData(), path("second link").constData()), 0);
    const QByteArray old = readFile(list);
    // A row has at least 47 + 1 + 181 + 2 = 231 bytes, so 15000 of them come to about 3.5 million.
    // If the list were much smaller the kill would mostly come too late.
    QVERIFY(old.size() > 3'000'000);
    // Five thousand more files, so the new list differs from the old one in length and content and
    // a mixture of both could be told from either.
    addFiles(15000, 20000);

    NativeFileSystem fs;
    QByteArrayList copies;
    int attempts = 0;
    // The kill may come after the writing has ended, so there are up to five tries, each starting
    // from the old list. The loop ends with the first one that leaves a copy.
    for (; copies.isEmpty() && attempts < 5; ++attempts) {
        writeFile(list, old); // the same file, both links
        const int watch = ::inotify_init1(IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The watch has to be in place before the program starts, or the first change could slip
        // by unseen.
        QVERIFY(::inotify_add_watch(watch, list.constData(), IN_MODIFY) >= 0);
        QProcess process;
        startCheck(process, {"--create", "--no-progress", list, folder}, m_folder);
        QVERIFY(process.waitForStarted());
        pollfd changed{watch, POLLIN, 0};
        // Waits for the first write to the list itself, not to some temporary file, and the kill
        // follows at once. SIGKILL cannot be caught, so the program has no chance to tidy up.
        const bool seen = ::poll(&changed, 1, 120000) == 1;
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
        ::close(watch);
        QVERIFY2(seen, "the list never changed");
        const QByteArray left = readFile(list);
        copies = unfinishedSaveCopies(list, fs);
        // Without a copy two states are allowed: the old list untouched, or a run that had
        // finished with status 0 before the kill. Anything else would be lost rows without a
        // trace.
        if (copies.isEmpty())
            QVERIFY2(left == old || process.exitCode() == 0, "a mixed list and no copy");
    }
    QVERIFY2(!copies.isEmpty(),
             qPrintable(QStringLiteral("no copy left in %1 kills").arg(attempts)));
    QCOMPARE(copies.size(), 1);
    // The copy has to hold the old list complete, byte for byte, as it is the one source for
    // getting it back.
    QCOMPARE(readFile(copies.first()), old);

    // Verify says so; the next --create writes the list whole and keeps the copy; Verify after
    // it still says so.
    const QByteArray told = "the list as it was before that save is in " + copies.first();
    Run run = check({"--no-progress", list}, m_folder);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(told), run.err.right(2000));
    run = check({"--create", "--no-progress", list, folder}, m_folder);
    QCOMPARE(run.status, 0);
    QCOMPARE(readFile(copies.first()), old);
    QCOMPARE(unfinishedSaveCopies(list, fs), copies);
    const QByteArray created = readFile(list);
    // One row for each of the 20000 files: neither the list nor the copy beside it is among them.
    QCOMPARE(created.count("\r\n"), 20000);
    run = check({"--no-progress", "--quiet", list}, m_folder);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(told), run.err.right(2000));
    QCOMPARE(run.out, QByteArray()); // every row OK
#endif
}

void TestCheck::namesOnTerminalAreShownNotObeyed()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: pseudo-terminals");
#else
    // Names that would clear the screen, set the window's title, colour what follows, hold a C1
    // control in UTF-8 and a NUL, and one that is only UTF-8 text.
    const QByteArray clear = "clear\x1b[2J.txt";
    const QByteArray title = "title\x1b]0;owned\x07.txt";
    const QByteArray red = "red\x1b[31m.txt";
    // The literal is split in two because a hexadecimal escape takes in all the digits that
    // follow: joined up, the "2" of "2J" would become part of it.
    const QByteArray c1 = "csi\xc2\x9b" "2J.txt";
    // The length of 14 counts the NUL in the middle. No file can bear this name, so it is not
    // created below and its row has to be reported as missing.
    const QByteArray nul("nul\0hidden.txt", 14);
    const QByteArray text = "caf\xc3\xa9.txt";
    for (const QByteArray &name : {clear, title, red, c1, text})
        writeFile(path(name), "hello");
    QByteArray listText;
    for (const QByteArray &name : {clear, title, red, c1, nul, text})
        listText += Hello + '+' + name + "\r\n";
    writeFile(path("names.fpt"), listText);

    // Standard output and standard error on one terminal.
    const auto onTerminal = [&](const QByteArrayList &args) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return QByteArray("<no terminal>");
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        QProcess process;
        process.setChildProcessModifier([slave] {
            ::dup2(slave, STDOUT_FILENO);
            ::dup2(slave, STDERR_FILENO);
        });
        startCheck(process, args, m_folder);
        QByteArray seen;
        char buffer[4096];
        // Takes the output while the program runs, with a look every 20 ms. A terminal holds
        // little unread text, and a program that waits for room in it would not end.
        while (!process.waitForFinished(20)) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 0) == 1) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    seen.append(buffer, n);
            }
        }
        ::close(slave);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // Gets what was written between the last look and the end. The slave has been closed on
        // this side, so the reading comes to a stop.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
        ::close(master);
        return seen;
    };
    const QByteArray shown = onTerminal({"--no-progress", "names.fpt"});
    // Control bytes appear as a backslash and three octal digits: ESC is 033, BEL 007, and the two
    // bytes c2 9b are 302 and 233. The accented letter is ordinary text and stays.
    for (const char *escaped : {"OK  clear\\033[2J.txt\r\n", "OK  title\\033]0;owned\\007.txt\r\n",
                                "OK  red\\033[31m.txt\r\n", "OK  csi\\302\\2332J.txt\r\n",
                                "NOK nul\\000hidden.txt: the file is missing\r\n",
                                "OK  caf\xc3\xa9.txt\r\n"})
        QVERIFY2(shown.contains(escaped), escaped + QByteArray("\nnot in:\n") + shown);
    // Looks for the raw bytes in the whole output, so that one slipping through in some other line
    // is found too. With --no-progress the program has no escape sequences of its own to send.
    for (const char control : {'\x1b', '\x07', '\0'})
        QVERIFY2(!shown.contains(control), shown.toHex(' '));
    QVERIFY(!shown.contains("\xc2\x9b"));

    // A message names a file too.
    const QByteArray refused = onTerminal({"--create", "new.fpt", "missing\x1b[2J"});
    QVERIFY2(refused.contains("missing\\033[2J: No such file or directory"), refused);
    QVERIFY2(!refused.contains('\x1b'), refused.toHex(' '));

    // To a pipe, every byte as it is.
    const Run piped = check({"names.fpt"}, m_folder);
    // Programs that read the output need the names unchanged, so the escaping depends on whether
    // the output is a terminal.
    for (const QByteArray &name : {clear, title, red, c1, text})
        QVERIFY2(piped.out.contains("OK  " + name + "\n"), piped.out);
    QVERIFY(piped.out.contains("NOK " + nul + ": the file is missing\n"));
#endif
}

void TestCheck::unreadableFileReasonAsTheWindowSaysIt()
{
    // A file that the system refuses for a reason of its own: the NOK line and the window's tip
    // after Verify give the same words, on Windows for Windows' own codes too.
    const QByteArray file = path("held.txt");
#ifdef Q_OS_WIN
    // Held open without sharing: every other open gets ERROR_SHARING_VIOLATION, which has no
    // errno of its own.
    writeFile(file, "x");
    const std::wstring wide = QFile::decodeName(file).toStdWString();
    // The third argument is the sharing mode, and 0 shares nothing. The handle has to stay open
    // until both ways of verifying have run, so the guard closes it when the function returns.
    const HANDLE held = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const auto release = qScopeGuard([held] { ::CloseHandle(held); });
#else
    // The link points to its own path, so it exists but cannot be opened, not even by root.
    QCOMPARE(::symlink(file.constData(), file.constData()), 0); // a loop: ELOOP
#endif
    // The fingerprint can be any text: the file is never read, so it does not come to a
    // comparison.
    writeFile(path("list.fpt"), "AA+held.txt\r\n");
    const Run run = check({"list.fpt"}, m_folder);
    const QByteArray prefix = "NOK held.txt: the file cannot be read: ";
    QVERIFY2(run.out.startsWith(prefix), run.out.constData());
    // The program's output is UTF-8 here. What is left after the prefix and without the line end
    // is the bare reason, which the window's tip is compared with.
    const QString reason = QString::fromUtf8(run.out.mid(prefix.size()).trimmed());
    QVERIFY2(!reason.isEmpty() && !reason.startsWith(QStringLiteral("Unknown error")),
             run.out.constData());

    CellStore cells;
    // A header and one data row with the same fingerprint, and the file by its full path, as the
    // grid holds it. The window's code then does what the command line did above.
    cells.SetRowCount(2);
    cells.SetCells(FingerprintColumn, 1, "AA");
    cells.SetCells(FileNameColumn, 1, file);
    VerifyFingerprints(cells, [](int) {});
    QCOMPARE(cells.Cells(StatusColumn, 1), QByteArray("NOK"));
    // Just the words before the reason differ between the two. The reason itself is taken from the
    // run above, so the test holds in whatever language the system uses.
    QCOMPARE(cells.StatusTip(1), QStringLiteral("At the last Verify: the file could not be read: ") +
                                     reason);
}

// As in the other tests no display is needed; the event handling of a QCoreApplication is enough
// for the child processes.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
