#include "Identity.h"
#include "files/Exception.h"
#include "files/FileSystem.h"
#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "listfile/ListCommands.h"
#include "listfile/ListFile.h"
#include "platform/FileDialogs.h"
#include "support/FakeChooser.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// MD5 of "hello" and of "hello!", written as a list keeps them.
const QByteArray Hello = "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92";
const QByteArray HelloBang = "5A:8D:D3:AD:07:56:A9:3D:ED:72:B8:23:B1:9D:D8:77";
const QByteArray HelloLower = Hello.toLower();

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

QStringList argumentsOf(const QByteArrayList &args)
{
    QStringList list;
    for (const QByteArray &arg : args)
        list << QFile::decodeName(arg);
    return list;
}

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

Run check(const QByteArrayList &args, const QByteArray &folder = {})
{
    QProcess process;
    startCheck(process, args, folder);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

#ifndef Q_OS_WIN
Run md5sum(const QByteArrayList &args, const QByteArray &folder)
{
    QProcess process;
    process.setWorkingDirectory(QFile::decodeName(folder));
    process.start(QStringLiteral("md5sum"), argumentsOf(args));
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
#endif

QByteArray summary(int ok, int nok, int notChecked)
{
    return QByteArray::number(ok) + " OK, " + QByteArray::number(nok) + " NOK, " +
           QByteArray::number(notChecked) + " not checked\n";
}

QStringList entriesOf(const QByteArray &folder)
{
    return QDir(QFile::decodeName(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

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
    void interruptLeavesNothing_data();
    void interruptLeavesNothing();
    void progressOnlyOnTerminal();

private:
    QByteArray path(const QByteArray &name) const { return m_folder + '/' + name; }

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_folder;
};

void TestCheck::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = QFile::encodeName(m_dir->path());
    writeFile(path("a.txt"), "hello");
    writeFile(path("e.txt"), "");
    QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("sub"))));
#ifndef Q_OS_WIN // a FIFO and a link loop are POSIX cases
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

    QTest::addRow("every row OK") << Hello + "+a.txt\r\n" + EmptyFileFingerprint + "+e.txt\r\n"
                                  << QByteArray("OK  DIR/a.txt\nOK  DIR/e.txt\n") << 0
                                  << summary(2, 0, 0);
    QTest::addRow("changed") << EmptyFileFingerprint + "+a.txt\r\n" + Hello + "+a.txt\r\n"
                             << QByteArray("NOK DIR/a.txt: the file has changed\nOK  DIR/a.txt\n")
                             << 1 << summary(1, 1, 0);
    QTest::addRow("lower case is changed")
        << HelloLower + "+a.txt\r\n"
        << QByteArray("NOK DIR/a.txt: the file has changed\n") << 1 << summary(0, 1, 0);
    QTest::addRow("trailing blank is changed")
        << Hello + " +a.txt\r\n"
        << QByteArray("NOK DIR/a.txt: the file has changed\n") << 1 << summary(0, 1, 0);
    QTest::addRow("missing") << Hello + "+gone.txt\r\n"
                             << QByteArray("NOK DIR/gone.txt: the file is missing\n") << 1
                             << summary(0, 1, 0);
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
    QTest::addRow("FIFO is not a regular file")
        << EmptyFileFingerprint + "+fifo\r\n"
        << QByteArray("NOK DIR/fifo: not a regular file\n") << 1 << summary(0, 1, 0);
    QTest::addRow("no fingerprint")
        << QByteArray("+a.txt\r\n") << QByteArray("NOK DIR/a.txt: the row has no fingerprint\n")
        << 1 << summary(0, 1, 0);
    QTest::addRow("empty line: the bare folder")
        << QByteArray("\r\n") << QByteArray("NOK DIR/: not a regular file\n") << 1
        << summary(0, 1, 0);
    QTest::addRow("lone CR and no last line end")
        << Hello + "+a.txt\r" + EmptyFileFingerprint + "+e.txt"
        << QByteArray("OK  DIR/a.txt\nOK  DIR/e.txt\n") << 0 << summary(2, 0, 0);
    QTest::addRow("LF lines are one row")
        << Hello + "+a.txt\n" + EmptyFileFingerprint + "+e.txt\n"
        << "\\NOK DIR/a.txt\\n" + EmptyFileFingerprint + "+e.txt\\n: the file is missing\n"
        << 1 << summary(0, 1, 0);
    QTest::addRow("0x1A ends the list") << Hello + "+a.txt\r\n\x1A" + "+gone\r\n"
                                        << QByteArray("OK  DIR/a.txt\n") << 0 << summary(1, 0, 0);
    QTest::addRow("empty list") << QByteArray() << QByteArray() << 0 << summary(0, 0, 0);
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
    writeFile(path("a+b.txt"), "hello");

    writeFile(path("week.fpt"), list);

    const Run run = check({path("week.fpt")});
    QCOMPARE(run.out, expected.replace("DIR", m_folder));
    QCOMPARE(run.err, summary);
    QCOMPARE(run.status, status);
}

void TestCheck::quietPrintsOnlyNokLines()
{
    writeFile(path("week.fpt"), Hello + "+a.txt\r\n+e.txt\r\n" + Hello + "+a.txt\r\n");
    const Run run = check({"--quiet", path("week.fpt")});
    QCOMPARE(run.out, "NOK " + path("e.txt") + ": the row has no fingerprint\n");
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 1);

    writeFile(path("good.fpt"), Hello + "+a.txt\r\n");
    const Run good = check({"-q", path("good.fpt")});
    QCOMPARE(good.out, QByteArray());
    QCOMPARE(good.err, QByteArray());
    QCOMPARE(good.status, 0);
}

void TestCheck::exitStatus_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::addRow("all OK") << QByteArrayList{"DIR/good.fpt"} << 0 << QByteArray("OK  DIR/a.txt\n")
                            << summary(1, 0, 0);
    QTest::addRow("a row NOK") << QByteArrayList{"DIR/good.fpt", "DIR/bad.fpt"} << 1
                               << QByteArray("OK  DIR/a.txt\nNOK DIR/e.txt: the file has changed\n")
                               << summary(1, 1, 0);
    QTest::addRow("list missing, the other still checked")
        << QByteArrayList{"DIR/gone.fpt", "DIR/bad.fpt"} << 2
        << QByteArray("NOK DIR/e.txt: the file has changed\n")
        << "quorvid-check: DIR/gone.fpt: File not found\n" + summary(0, 1, 0);
    QTest::addRow("list's folder missing")
        << QByteArrayList{"DIR/nowhere/week.fpt"} << 2 << QByteArray()
        << "quorvid-check: DIR/nowhere/week.fpt: Invalid filename\n" + summary(0, 0, 0);
    QTest::addRow("list is a folder")
        << QByteArrayList{"DIR/sub"} << 2 << QByteArray()
        << "quorvid-check: DIR/sub: File access denied\n" + summary(0, 0, 0);
    QTest::addRow("no list") << QByteArrayList{} << 2 << QByteArray()
                             << QByteArray("quorvid-check: no list to verify\n"
                                           "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("unknown option") << QByteArrayList{"--fast", "DIR/good.fpt"} << 2 << QByteArray()
                                    << QByteArray("quorvid-check: unknown option '--fast'\n"
                                                  "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("no threads")
        << QByteArrayList{"-j", "0", "DIR/good.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: the number of files at a time must be a whole number "
                      "from 1 on, not '0'\nTry 'quorvid-check --help' for more.\n");
    QTest::addRow("-j without its number")
        << QByteArrayList{"DIR/good.fpt", "-j"} << 2 << QByteArray()
        << QByteArray("quorvid-check: -j needs a number of files\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("create without files")
        << QByteArrayList{"--create", "DIR/new.fpt"} << 2 << QByteArray()
        << QByteArray("quorvid-check: --create needs a list and at least one file or folder\n"
                      "Try 'quorvid-check --help' for more.\n");
    QTest::addRow("list in the current folder")
        << QByteArrayList{"good.fpt", "bad.fpt"} << 1
        << QByteArray("OK  a.txt\nNOK e.txt: the file has changed\n") << summary(1, 1, 0);
    QTest::addRow("-- ends the options")
        << QByteArrayList{"--", "-j4"} << 2 << QByteArray()
        << "quorvid-check: -j4: File not found\n" + summary(0, 0, 0);
    QTest::addRow("-j4 --jobs=2 --no-progress")
        << QByteArrayList{"-j4", "--jobs=2", "--no-progress", "DIR/good.fpt"} << 0
        << QByteArray("OK  DIR/a.txt\n") << summary(1, 0, 0);
}

void TestCheck::exitStatus()
{
    QFETCH(QByteArrayList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    writeFile(path("good.fpt"), Hello + "+a.txt\r\n");
    writeFile(path("bad.fpt"), Hello + "+e.txt\r\n");
    for (QByteArray &arg : args)
        arg.replace("DIR", m_folder);

    const Run run = check(args, m_folder);
    QCOMPARE(run.out, out.replace("DIR", m_folder));
    QCOMPARE(run.err, err.replace("DIR", m_folder));
    QCOMPARE(run.status, status);
}

void TestCheck::helpAndVersion()
{
    const Run help = check({"--help", "--fast"});
    QVERIFY2(help.out.startsWith("Usage: quorvid-check [OPTION]... LIST...\n"), help.out);
    for (const char *option : {"--create", "--md5sum", "--jobs", "--quiet", "--no-progress"})
        QVERIFY2(help.out.contains(option), option);
    QCOMPARE(help.status, 0);

    const Run version = check({"--version"});
    QCOMPARE(version.out, QByteArray("quorvid-check (") + Identity::ProductName + ") " +
                              Identity::ProductVersion + "\nMade by " + Identity::Maker + ".\n");
    QCOMPARE(version.status, 0);
}

void TestCheck::createWritesWhatLoadReads()
{
    writeFile(path("b.txt"), "hello!");
    writeFile(path("sub/deeper.txt"), "not in the list");
    writeFile(path("week.fpt"), "the previous list");

    // The folder gives its regular files by name; the list itself, the folder and the FIFO stay
    // out. A file named on its own comes where it stands.
    const Run run = check({"--create", path("week.fpt"), path("e.txt"), m_folder});
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, "4 files in " + path("week.fpt") + '\n');
    QCOMPARE(run.status, 0);

    QCOMPARE(readFile(path("week.fpt")), EmptyFileFingerprint + "+e.txt\r\n" + Hello +
                                             "+a.txt\r\n" + HelloBang + "+b.txt\r\n" +
                                             EmptyFileFingerprint + "+e.txt\r\n");

    // Loaded as the window's Load does.
    NativeFileSystem fs;
    CellStore cells;
    cells.Clear();
    cells.SetRowCount(2);
    WriteHeaderRow(cells);
    ReadListFile(cells, path("week.fpt"), fs);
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
    QTest::addRow("another folder")
        << QByteArrayList{"DIR/sub"}
        << QByteArray("quorvid-check: DIR/sub: not in the list's folder DIR/: a list keeps only "
                      "the bare name of a file, and finds the file beside the list\n");
    QTest::addRow("missing file") << QByteArrayList{"DIR/a.txt", "DIR/gone.txt"}
                                  << QByteArray(
                                         "quorvid-check: DIR/gone.txt: the file is missing\n");
    QTest::addRow("FIFO") << QByteArrayList{"DIR/fifo"}
                          << QByteArray("quorvid-check: DIR/fifo: not a regular file\n");
    QTest::addRow("unreadable") << QByteArrayList{"DIR/loop"}
                                << QByteArray("quorvid-check: DIR/loop: the file cannot be read: "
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
    writeFile(path("week.fpt"), "the previous list");
    const QStringList before = entriesOf(m_folder);
    QByteArrayList args{"--create", path("week.fpt")};
    for (const QByteArray &file : files)
        args << QByteArray(file).replace("DIR", m_folder);

    const Run run = check(args);
    QCOMPARE(run.err, err.replace("DIR", m_folder) + "quorvid-check: " + path("week.fpt") +
                          ": not written\n");
    QCOMPARE(run.status, 2);
    QCOMPARE(readFile(path("week.fpt")), QByteArray("the previous list"));
    QCOMPARE(entriesOf(m_folder), before);
}

void TestCheck::createKeepsNonUtf8Names()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: names that are no UTF-8 and hold a backslash");
#else
    const QByteArray latin1 = "caf\xE9.txt";
    QDir().mkpath(QFile::decodeName(path("names")));
    // Made and removed with the bytes of the name: Qt's file names are text.
    const QByteArray latin1Path = path("names/" + latin1);
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(latin1Path.constData()); });
    const int fd = ::open(latin1Path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "hello", 5), ssize_t(5));
    ::close(fd);
    writeFile(path("names/b\\c.txt"), "");

    const Run run = check({"--create", "-q", path("names/list.fpt"), path("names")});
    QCOMPARE(run.status, 0);
    QCOMPARE(readFile(path("names/list.fpt")),
             EmptyFileFingerprint + "+b\\c.txt\r\n" + Hello + '+' + latin1 + "\r\n");

    const Run verified = check({path("names/list.fpt")});
    QCOMPARE(verified.out, "\\OK  " + QByteArray(path("names/b\\c.txt")).replace("\\", "\\\\") +
                               "\nOK  " + path("names/" + latin1) + '\n');
    QCOMPARE(verified.status, 0);

    // A list can also be the target of a failing write: a folder in its place.
    QVERIFY(QDir().mkpath(QFile::decodeName(path("names/taken.fpt"))));
    const Run refused = check({"--create", path("names/taken.fpt"), path("names/b\\c.txt")});
    QCOMPARE(refused.err, "quorvid-check: " + path("names/taken.fpt") + ": File access denied\n");
    QCOMPARE(refused.status, 2);
#endif
}

// The command line keeps exactly the rows that the window's Save keeps: it writes through the same
// writer and, where that refuses a row, says its message and leaves the previous list.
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

    CellStore cells;
    cells.SetRowCount(3);
    cells.SetCells(FingerprintColumn, 1, Hello);
    cells.SetCells(FileNameColumn, 1, odd + "/a.txt");
    cells.SetCells(FingerprintColumn, 2, Hello);
    cells.SetCells(FileNameColumn, 2, odd + "/cr\rname.txt");
    NativeFileSystem fs;
    try {
        WriteListFile(cells, path("window.fpt"), fs);
    } catch (const Exception &e) {
        QCOMPARE(run.err,
                 "quorvid-check: " + odd + "/week.fpt: " + e.Message().toLocal8Bit() + '\n');
        QCOMPARE(run.status, 2);
        QCOMPARE(readFile(odd + "/week.fpt"), QByteArray("the previous list"));
        QCOMPARE(entriesOf(odd), before);
        return;
    }
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(readFile(odd + "/week.fpt"), readFile(path("window.fpt")));
#endif
}

void TestCheck::windowListChecksOnCommandLine()
{
    writeFile(path("b.txt"), "hello!");
    FakeChooser chooser;
    chooser.answer({path("a.txt"), path("b.txt"), path("e.txt")});
    chooser.answer({path("window.fpt")});
    TOpenDialog openDialog(chooser);
    TSaveDialog saveDialog(chooser);
    CellStore cells;
    NativeFileSystem fs;
    QByteArray listFileName;
    SelectFiles(openDialog, QString(), cells);
    GenerateFingerprints(cells);
    SaveAsList(
        saveDialog, QString(), listFileName, [] {}, cells, fs);
    QCOMPARE(listFileName, path("window.fpt"));

    const Run run = check({path("window.fpt")});
    QCOMPARE(run.out,
             "OK  " + path("a.txt") + "\nOK  " + path("b.txt") + "\nOK  " + path("e.txt") + '\n');
    QCOMPARE(run.status, 0);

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
    writeFile(path("b.txt"), "hello!");
    writeFile(path("line\nbreak"), "hello");
    writeFile(path("back\\slash"), "");

    const Run run = check({"--md5sum", "--create", "-q", "sums.md5", ".", "a.txt"}, m_folder);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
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
    const Run made = md5sum({"a.txt", "b.txt", "c.txt", "line\nbreak", "sub/../e.txt"}, m_folder);
    QCOMPARE(made.status, 0);
    // Text mode and binary mode, CR LF lines, upper-case digits and comments as md5sum -c takes
    // them.
    writeFile(path("sums.md5"),
              made.out + "# made by hand\n\n" + "5D41402ABC4B2A76B9719D911017C592 *a.txt\r\n");
    writeFile(path("b.txt"), "hello?");
    QVERIFY(QFile::remove(QFile::decodeName(path("c.txt"))));

    const Run ours = check({"--md5sum", "sums.md5"}, m_folder);
    QCOMPARE(ours.out, QByteArray("OK  a.txt\nNOK b.txt: the file has changed\n"
                                  "NOK c.txt: the file is missing\n\\OK  line\\nbreak\n"
                                  "OK  sub/../e.txt\nOK  a.txt\n"));
    QCOMPARE(ours.err, summary(4, 2, 0));
    QCOMPARE(ours.status, 1);

    // Names are taken from the current folder, as md5sum -c takes them.
    const Run elsewhere = check({"--md5sum", "-q", path("sums.md5")}, m_folder + "/sub");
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
    QCOMPARE(run.err, "quorvid-check: sums.md5: line 2 is not a line of md5sum's format\n"
                      "quorvid-check: sums.md5: line 3 is not a line of md5sum's format\n"
                      "quorvid-check: sums.md5: line 4 is not a line of md5sum's format\n" +
                          summary(2, 0, 3));
    QCOMPARE(run.status, 1);
}

void TestCheck::sameResultsWhateverTheThreads()
{
    // Sizes from 0 to 127 KiB in a scrambled order, so files finish out of their list order.
    const QByteArray many = path("many");
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes((i * 7919) % 131072, char('a' + i % 26));
        writeFile(many + "/f" + QByteArray::number(i).rightJustified(4, '0'), bytes);
    }
    QCOMPARE(check({"--create", "-j", "1", many + "/list.fpt", many}).status, 0);
    const QByteArray list = readFile(many + "/list.fpt");
    QCOMPARE(list.count('\n'), 2000);
    QVERIFY(QFile::remove(QFile::decodeName(many + "/list.fpt")));
    QCOMPARE(check({"--create", "-j8", many + "/list.fpt", many}).status, 0);
    QCOMPARE(readFile(many + "/list.fpt"), list);

    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray name = many + "/f" + QByteArray::number(i).rightJustified(4, '0');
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
    const Run verifyOne = check({"-j", "1", many + "/list.fpt"});
    const Run verifyEight = check({"-j", "8", many + "/list.fpt"});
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
        QVERIFY(file.resize(qint64(1) << 30));
        bigList += Hello + '+' + "big/" + name + "\r\n";
    }
    writeFile(path("big.fpt"), bigList);
    const QStringList before = entriesOf(big);
    for (QByteArray &arg : args)
        arg.replace("DIR", big);

    QProcess process;
    startCheck(process, args);
    QVERIFY(process.waitForStarted());
    // Interrupted once it is reading: one of the files is open.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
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
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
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
    auto onTerminal = [&](const QByteArrayList &args) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return QByteArray("<no terminal>");
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        QProcess process;
        process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        startCheck(process, args);
        process.waitForFinished(60000);
        ::close(slave);
        QByteArray seen;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
        ::close(master);
        return process.exitCode() == 0 ? seen : QByteArray("<failed>");
    };

    const QByteArray shown = onTerminal({path("week.fpt")});
    QVERIFY2(shown.contains("/2 files, ") && shown.contains(" of 5 B"), shown);
    QVERIFY2(shown.contains("\r\033[K"), shown);
    QVERIFY2(shown.endsWith("2 OK, 0 NOK, 0 not checked\r\n"), shown);

    const QByteArray off = onTerminal({"--no-progress", path("week.fpt")});
    QCOMPARE(off, QByteArray("2 OK, 0 NOK, 0 not checked\r\n"));
#endif
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
