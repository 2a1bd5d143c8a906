#include "files/PosixIo.h"
#include "files/TextFile.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned modeOf(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void realFaults_data();
    void realFaults();
    void replacesTargetAndKeepsItsMode();
    void newFileFollowsUmask();
    void writesThroughLinks();
    void temporaryLiesBesideTarget();
    void largeAndSmallWritesKeepOrder();
    void fifoDoesNotBlock();
    void writerGoingWithoutCommitLeavesTargetAlone();
    void fifoWithWriterIsAwaited();
    void folderOpenerOpensWhatThePathNames();

private:
    QTemporaryDir m_dir;
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir.filePath(name)); }
};

void TestTextFile::messages_data()
{
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message");

    QTest::addRow("missing file") << ENOENT << true << "File not found";
    QTest::addRow("missing folder") << ENOENT << false << "Invalid filename";
    QTest::addRow("file in place of a folder") << ENOTDIR << true << "Invalid filename";
    QTest::addRow("process out of descriptors") << EMFILE << true << "Too many open files";
    QTest::addRow("system out of descriptors") << ENFILE << true << "Too many open files";
    QTest::addRow("no permission") << EACCES << true << "File access denied";
    QTest::addRow("not permitted") << EPERM << true << "File access denied";
    QTest::addRow("read-only file system") << EROFS << true << "File access denied";
    QTest::addRow("device full") << ENOSPC << true << "I/O error 28";
    QTest::addRow("folder in place of the file") << EISDIR << true << "I/O error 21";
}

void TestTextFile::messages()
{
    QFETCH(int, errorCode);
    QFETCH(bool, folderExists);
    QFETCH(QString, message);

    const EInOutError error(errorCode, folderExists);
    QCOMPARE(error.Message(), message);
    QCOMPARE(error.ErrorCode(), errorCode);
}

void TestTextFile::realFaults_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QByteArray>("name"); // under the scratch folder, or absolute
    QTest::addColumn<QString>("message");

    QTest::addRow("read: missing file") << false << QByteArray("none.txt") << "File not found";
    QTest::addRow("read: missing folder")
        << false << QByteArray("nodir/list.txt") << "Invalid filename";
    QTest::addRow("read: file as folder")
        << false << QByteArray("plain.txt/list.txt") << "Invalid filename";
    QTest::addRow("read: folder") << false << QByteArray("sub") << "I/O error 21";
    QTest::addRow("write: missing folder")
        << true << QByteArray("nodir/list.txt") << "Invalid filename";
    QTest::addRow("write: file as folder")
        << true << QByteArray("plain.txt/list.txt") << "Invalid filename";
    QTest::addRow("write: folder") << true << QByteArray("sub") << "I/O error 21";
    QTest::addRow("write: folder named with its slash")
        << true << QByteArray("sub/") << "I/O error 21";
    QTest::addRow("write: full device") << true << QByteArray("/dev/full") << "I/O error 28";
}

void TestTextFile::realFaults()
{
    QFETCH(bool, writing);
    QFETCH(QByteArray, name);
    QFETCH(QString, message);

    if (name.startsWith("/dev/") && !QFile::exists(QFile::decodeName(name)))
        QSKIP("this system has no /dev/full");
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
    writeFile(path("plain.txt"), "text\r\n");
    const QByteArray target = name.startsWith('/') ? name : path(name.constData());
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    FaultyFileSystem fs;
    QCOMPARE(errorMessage([&] {
                 if (writing) {
                     TextFileWriter file(target, fs);
                     file.write(QByteArray(100, 'x'));
                     file.commit();
                 } else {
                     TextFileReader file(target, fs);
                     file.readLine();
                 }
             }),
             message);
    QCOMPARE(fs.openDescriptors(), 0);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(readFile(path("plain.txt")), QByteArray("text\r\n"));
}

void TestTextFile::replacesTargetAndKeepsItsMode()
{
    const QByteArray target = path("kept.txt");
    writeFile(target, "old content that is longer than the new\r\n");
    QCOMPARE(::chmod(target.constData(), 0640), 0);

    PosixFileSystem fs;
    TextFileWriter file(target, fs);
    file.write("new\r\n", 5);
    file.commit();

    QCOMPARE(readFile(target), QByteArray("new\r\n"));
    QCOMPARE(modeOf(target), 0640u);
}

void TestTextFile::newFileFollowsUmask()
{
    const mode_t previous = ::umask(027);
    const QByteArray target = path("fresh.txt");
    PosixFileSystem fs;
    {
        TextFileWriter file(target, fs);
        file.commit();
    }
    ::umask(previous);
    QCOMPARE(readFile(target), QByteArray());
    QCOMPARE(modeOf(target), 0640u);
}

void TestTextFile::writesThroughLinks()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("real")));
    const QByteArray real = path("real/list.txt");
    const QByteArray link = path("link.txt");
    writeFile(real, "old");
    QCOMPARE(::symlink(real.constData(), link.constData()), 0);

    PosixFileSystem fs;
    TextFileWriter file(link, fs);
    file.write("new", 3);
    file.commit();

    QVERIFY(QFileInfo(QFile::decodeName(link)).isSymLink());
    QCOMPARE(readFile(real), QByteArray("new"));
}

void TestTextFile::temporaryLiesBesideTarget()
{
    const QByteArray target = path("beside.txt");
    FaultyFileSystem fs;
    // A leftover of the same name must not stop the save.
    fs.failAt(FaultyFileSystem::CreateNew, EEXIST);
    TextFileWriter file(target, fs);
    QCOMPARE(fs.created().size(), 1);
    const QByteArray temporary = fs.created().first();
    QCOMPARE(file.temporaryPath(), temporary);
    QVERIFY2(temporary.startsWith(path(".beside.txt.")), temporary);
    QVERIFY(QFile::exists(QFile::decodeName(temporary)));
    QVERIFY(!QFile::exists(QFile::decodeName(target)));

    file.commit();
    QVERIFY(!QFile::exists(QFile::decodeName(temporary)));
    QVERIFY(QFile::exists(QFile::decodeName(target)));
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestTextFile::largeAndSmallWritesKeepOrder()
{
    QByteArray large(3 * TextFileWriter::BufferSize + 17, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QByteArray expected;
    const QByteArray target = path("order.bin");
    PosixFileSystem fs;
    TextFileWriter file(target, fs);
    for (int i = 0; i < 5000; ++i) {
        const QByteArray small = QByteArray::number(i) + ';';
        file.write(small);
        expected += small;
        if (i % 1000 == 999) {
            file.write(large);
            expected += large;
        }
    }
    file.commit();
    QCOMPARE(readFile(target), expected);
}

void TestTextFile::fifoDoesNotBlock()
{
    const QByteArray fifo = path("fifo");
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    FaultyFileSystem fs;

    // No writer: the list is empty rather than awaited.
    {
        TextFileReader file(fifo, fs);
        QVERIFY(file.atEnd());
    }
    // No reader: the write fails rather than waits, and the FIFO stays.
    QCOMPARE(errorMessage([&] { TextFileWriter file(fifo, fs); }),
             QStringLiteral("I/O error %1").arg(ENXIO));
    QVERIFY(QFileInfo(QFile::decodeName(fifo)).exists());
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestTextFile::writerGoingWithoutCommitLeavesTargetAlone()
{
    const QByteArray target = path("abandoned.txt");
    writeFile(target, "previous");
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
    FaultyFileSystem fs;
    {
        TextFileWriter file(target, fs);
        file.write(QByteArray(2 * TextFileWriter::BufferSize, 'n'));
    }
    QCOMPARE(readFile(target), QByteArray("previous"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestTextFile::fifoWithWriterIsAwaited()
{
    // Opened without waiting, but read as usual: a writer that is slow to write is waited for,
    // not taken for a failed read.
    const QByteArray fifo = path("slow fifo");
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int writerEnd = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writerEnd >= 0);
    FaultyFileSystem fs;
    QByteArray line;
    QString message = errorMessage([&] {
        TextFileReader file(fifo, fs);
        std::jthread writer([writerEnd] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const char text[] = "F+slow\r\n";
            if (::write(writerEnd, text, sizeof text - 1) != qint64(sizeof text - 1))
                std::abort();
            ::close(writerEnd);
        });
        file.readLine(line); // the writer joins when it goes, also after a failure
    });
    QCOMPARE(message, QStringLiteral("<no error>"));
    QCOMPARE(line, QByteArray("F+slow"));
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestTextFile::folderOpenerOpensWhatThePathNames()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("opener/sub")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("other")));
    const QByteArray dir = path("opener/");
    for (const char *name : {"a", "b", "c", "d", "sub/e"})
        writeFile(dir + name, name);
    writeFile(path("other/x"), "x");
    const QList<QByteArray> paths = {
        dir + "a",
        dir + "b",
        dir + "c",
        dir + "d", // relative to the folder from the third on
        dir + "missing",
        dir + "a/below a file",
        dir + "sub/",
        dir + "sub/e",
        dir + "b",
        path("other/x"),
        dir + "c",
        path("other/x"), // folders taking turns
        path("none/a"),
        path("none/b"),
        path("none/c"),
        path("none/d"), // a folder that is not
        dir + "../opener/d",
        "/",
        "",
        "relative name",
        dir + "d",
    };
    FolderOpener opener;
    for (const QByteArray &p : paths) {
        const int expected = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
        const int expectedError = expected < 0 ? errno : 0;
        const int fd = opener.open(p, O_RDONLY);
        struct stat want, got;
        if (expected >= 0) {
            QVERIFY2(fd >= 0, p.constData());
            QCOMPARE(::fstat(expected, &want), 0);
            QCOMPARE(::fstat(fd, &got), 0);
            QVERIFY2(want.st_ino == got.st_ino && want.st_dev == got.st_dev, p.constData());
            QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
            ::close(expected);
            ::close(fd);
        } else {
            QCOMPARE(fd, -expectedError);
        }
    }
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
