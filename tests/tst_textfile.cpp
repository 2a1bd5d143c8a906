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

#ifndef Q_OS_WIN
unsigned modeOf(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}
#endif

#ifndef Q_OS_WIN
struct stat statusOf(const QByteArray &path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}
#endif

#ifndef Q_OS_WIN
QByteArray linkText(const QByteArray &path)
{
    char text[4096];
    const ssize_t n = ::readlink(path.constData(), text, sizeof text);
    return n < 0 ? QByteArrayLiteral("<no link>") : QByteArray(text, n);
}
#endif

// Writes text to path through the writer and says how that went.
QString save(const QByteArray &path, const QByteArray &text, FileSystem &fs)
{
    return errorMessage([&] {
        TextFileWriter file(path, fs);
        file.write(text);
        file.commit();
    });
}

const QString NoError = QStringLiteral("<no error>");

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
    void temporaryLiesBesideTarget_data();
    void temporaryLiesBesideTarget();
    void withoutUnnamedFiles_data();
    void withoutUnnamedFiles();
    void largeAndSmallWritesKeepOrder();
    void fifoDoesNotBlock();
    void writerGoingWithoutCommitLeavesTargetAlone();
    void fifoWithWriterIsAwaited();
    void folderOpenerOpensWhatThePathNames();

    void secondHardLinkSeesNewText();
    void ownerGroupAndModeStay_data();
    void ownerGroupAndModeStay();
    void danglingLinkCreatesItsTarget_data();
    void danglingLinkCreatesItsTarget();
    void writableFileInReadOnlyFolder();
    void inPlaceFaults_data();
    void inPlaceFaults();

private:
    QTemporaryDir m_dir;
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir.filePath(name)); }
    QStringList entries(const char *folder = ".") const
    {
        // System: a dangling link too
        return QDir(m_dir.filePath(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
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
    QTest::addRow("folder in place of the file") << EISDIR << true << "File access denied";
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
    QTest::addRow("read: folder") << false << QByteArray("sub") << "File access denied";
    QTest::addRow("write: missing folder")
        << true << QByteArray("nodir/list.txt") << "Invalid filename";
    QTest::addRow("write: file as folder")
        << true << QByteArray("plain.txt/list.txt") << "Invalid filename";
    QTest::addRow("write: folder") << true << QByteArray("sub") << "File access denied";
    QTest::addRow("write: folder named with its slash")
        << true << QByteArray("sub/") << "File access denied";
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
#ifdef Q_OS_WIN
    QSKIP("POSIX case: mode bits");
#else
    const QByteArray target = path("kept.txt");
    writeFile(target, "old content that is longer than the new\r\n");
    QCOMPARE(::chmod(target.constData(), 0640), 0);

    NativeFileSystem fs;
    TextFileWriter file(target, fs);
    file.write("new\r\n", 5);
    file.commit();

    QCOMPARE(readFile(target), QByteArray("new\r\n"));
    QCOMPARE(modeOf(target), 0640u);
#endif
}

void TestTextFile::newFileFollowsUmask()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: the umask");
#else
    const mode_t previous = ::umask(027);
    const QByteArray target = path("fresh.txt");
    NativeFileSystem fs;
    {
        TextFileWriter file(target, fs);
        file.commit();
    }
    ::umask(previous);
    QCOMPARE(readFile(target), QByteArray());
    QCOMPARE(modeOf(target), 0640u);
#endif
}

void TestTextFile::writesThroughLinks()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: symbolic links");
#else
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("real")));
    const QByteArray real = path("real/list.txt");
    const QByteArray link = path("link.txt");
    writeFile(real, "old");
    QCOMPARE(::symlink(real.constData(), link.constData()), 0);

    NativeFileSystem fs;
    TextFileWriter file(link, fs);
    file.write("new", 3);
    file.commit();

    QVERIFY(QFileInfo(QFile::decodeName(link)).isSymLink());
    QCOMPARE(readFile(real), QByteArray("new"));
#endif
}

void TestTextFile::temporaryLiesBesideTarget_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addRow("unnamed, named just before the rename") << true;
    QTest::addRow("named, where the file system has no unnamed files") << false;
}

void TestTextFile::temporaryLiesBesideTarget()
{
#ifdef Q_OS_WIN
    if (const QByteArrayView tag(QTest::currentDataTag()); tag == "unnamed, named just before the rename")
        QSKIP("Windows makes no unnamed files");
#endif
    QFETCH(bool, unnamed);
    const QByteArray target = path("beside.txt");
    QFile::remove(QFile::decodeName(target));
    const QStringList before = entries();
    FaultyFileSystem fs;
    fs.setUnnamedFiles(unnamed);
    // A leftover of the same name must not stop the save.
    fs.failAt(unnamed ? FaultyFileSystem::LinkUnnamed : FaultyFileSystem::CreateNew, EEXIST);
    TextFileWriter file(target, fs);
    file.write(QByteArray(2 * TextFileWriter::BufferSize, 't'));
    if (unnamed) {
        // Nothing to leave behind if the process ends here.
        QCOMPARE(file.temporaryPath(), QByteArray());
        QCOMPARE(entries(), before);
    } else {
        QCOMPARE(fs.created().size(), 1);
        QCOMPARE(file.temporaryPath(), fs.created().first());
        QVERIFY(QFile::exists(QFile::decodeName(file.temporaryPath())));
        QVERIFY(!QFile::exists(QFile::decodeName(target)));
    }

    file.commit();
    QCOMPARE(fs.created().size(), 1);
    const QByteArray temporary = fs.created().first();
    QVERIFY2(temporary.startsWith(path(".beside.txt.")), temporary);
    QVERIFY(!QFile::exists(QFile::decodeName(temporary)));
    QCOMPARE(readFile(target), QByteArray(2 * TextFileWriter::BufferSize, 't'));
    QStringList expected = before;
    expected << QStringLiteral("beside.txt");
    expected.sort();
    QCOMPARE(entries(), expected);
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestTextFile::withoutUnnamedFiles_data()
{
    QTest::addColumn<int>("errorCode"); // of the unnamed file's creation
    QTest::addColumn<QString>("message");
    QTest::addRow("file system without them") << EOPNOTSUPP << NoError;
    QTest::addRow("kernel without them") << EISDIR << NoError;
    QTest::addRow("flags refused") << EINVAL << NoError;
    QTest::addRow("folder refuses new files") << EACCES << "File access denied";
}

void TestTextFile::withoutUnnamedFiles()
{
    QFETCH(int, errorCode);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("fallback")));
    const QByteArray target = path("fallback/list.txt");
    writeFile(target, "old");
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::CreateNew, errorCode);
    QCOMPARE(save(target, "new", fs), message);
    const bool saved = message == NoError;
    QCOMPARE(readFile(target), saved ? QByteArray("new") : QByteArray("old"));
    // Saved through a named temporary, which is gone.
    QCOMPARE(fs.created().size(), saved ? 1 : 0);
    QCOMPARE(entries("fallback"), QStringList{"list.txt"});
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestTextFile::largeAndSmallWritesKeepOrder()
{
    QByteArray large(3 * TextFileWriter::BufferSize + 17, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QByteArray expected;
    const QByteArray target = path("order.bin");
    NativeFileSystem fs;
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
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs");
#else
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
#endif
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

void TestTextFile::secondHardLinkSeesNewText()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: hard links by link()");
#else
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("links")));
    const QByteArray target = path("links/list.txt");
    const QByteArray other = path("links/other.txt");
    writeFile(target, "old text, longer than the new");
    QCOMPARE(::link(target.constData(), other.constData()), 0);
    const QStringList before = entries("links");

    FaultyFileSystem fs;
    QCOMPARE(save(target, "new", fs), NoError);
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(readFile(other), QByteArray("new"));
    QCOMPARE(statusOf(other).st_nlink, nlink_t(2));
    QCOMPARE(entries("links"), before);
    QCOMPARE(fs.created(), QByteArrayList());
    QCOMPARE(fs.openDescriptors(), 0);
#endif
}

void TestTextFile::ownerGroupAndModeStay_data()
{
    QTest::addColumn<unsigned>("owner");
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<int>("refused"); // a call of the file system that fails with EPERM
    QTest::addColumn<bool>("inPlace");
    using F = FaultyFileSystem;
    QTest::addRow("another user's file: rewritten in place")
        << NobodyId << NobodyId << 0606u << int(F::None) << true;
    QTest::addRow("own file of another group: replaced, group set")
        << 0u << NobodyId << 0640u << int(F::None) << false;
    QTest::addRow("group not given to the replacement: rewritten in place")
        << 0u << NobodyId << 0640u << int(F::SetGroup) << true;
}

void TestTextFile::ownerGroupAndModeStay()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: owner, group and mode bits");
#else
    QFETCH(unsigned, owner);
    QFETCH(unsigned, group);
    QFETCH(unsigned, mode);
    QFETCH(int, refused);
    QFETCH(bool, inPlace);
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user and group");

    const QByteArray target = path("owned.txt");
    writeFile(target, "old");
    QCOMPARE(::chown(target.constData(), owner, group), 0);
    QCOMPARE(::chmod(target.constData(), mode), 0);
    const QStringList before = entries();
    const ino_t inode = statusOf(target).st_ino;

    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Call(refused), EPERM);
    {
        TextFileWriter file(target, fs);
        QCOMPARE(file.rewritesInPlace(), inPlace);
        file.write("new text");
        file.commit();
    }
    QCOMPARE(readFile(target), QByteArray("new text"));
    const struct stat st = statusOf(target);
    QCOMPARE(unsigned(st.st_uid), owner);
    QCOMPARE(unsigned(st.st_gid), group);
    QCOMPARE(unsigned(st.st_mode & 07777), mode);
    QCOMPARE(st.st_ino == inode, inPlace);
    QCOMPARE(entries(), before);
    QCOMPARE(fs.openDescriptors(), 0);
    QVERIFY(QFile::remove(QFile::decodeName(target)));
#endif
}

void TestTextFile::danglingLinkCreatesItsTarget_data()
{
    QTest::addColumn<QByteArray>("linkTo"); // from the folder "dangling"
    QTest::addRow("absolute") << path("elsewhere/list.txt");
    QTest::addRow("relative, through a second link") << QByteArray("second");
}

void TestTextFile::danglingLinkCreatesItsTarget()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: symbolic links");
#else
    QFETCH(QByteArray, linkTo);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("dangling")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QByteArray link = path("dangling/link.txt");
    const QByteArray second = path("dangling/second");
    const QByteArray target = path("elsewhere/list.txt");
    QFile::remove(QFile::decodeName(link));
    QFile::remove(QFile::decodeName(second));
    QFile::remove(QFile::decodeName(target));
    QCOMPARE(::symlink(linkTo.constData(), link.constData()), 0);
    QCOMPARE(::symlink("../elsewhere/list.txt", second.constData()), 0);
    const QStringList before = entries("dangling");

    FaultyFileSystem fs;
    QCOMPARE(save(link, "new", fs), NoError);
    QCOMPARE(linkText(link), linkTo);
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(entries("dangling"), before);
    QCOMPARE(entries("elsewhere"), QStringList{"list.txt"});
    QCOMPARE(fs.openDescriptors(), 0);
#endif
}

void TestTextFile::writableFileInReadOnlyFolder()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: users and mode bits");
#else
    // Root writes into any folder, so as root the save runs as "nobody", whose file it is.
    const bool root = ::geteuid() == 0;
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("readonly")));
    const QByteArray target = path("readonly/list.txt");
    writeFile(target, "old text");
    if (root) {
        QCOMPARE(::chown(target.constData(), NobodyId, NobodyId), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    }
    QCOMPARE(::chmod(path("readonly").constData(), 0555), 0);
    const QStringList before = entries("readonly");

    const QByteArray outcome = inChildProcess([&] {
        if (root && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0))
            return QByteArrayLiteral("cannot become nobody");
        NativeFileSystem fs;
        return save(target, "new", fs).toUtf8();
    });
    QCOMPARE(::chmod(path("readonly").constData(), 0755), 0);
    QCOMPARE(outcome, NoError.toUtf8());
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(entries("readonly"), before);
    if (root)
        QCOMPARE(unsigned(statusOf(target).st_uid), NobodyId);
#endif
}

void TestTextFile::inPlaceFaults_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("oldKept");

    using F = FaultyFileSystem;
    QTest::addRow("no room: old size back") << int(F::Allocate) << ENOSPC << "I/O error 28" << true;
    QTest::addRow("size limit: old size back")
        << int(F::Allocate) << EFBIG << "I/O error 27" << true;
    QTest::addRow("file system cannot reserve: saved anyway")
        << int(F::Allocate) << EOPNOTSUPP << NoError << false;
    QTest::addRow("write fails") << int(F::Write) << EIO << "I/O error 5" << false;
    QTest::addRow("cutting to the new size fails")
        << int(F::Truncate) << EIO << "I/O error 5" << false;
    QTest::addRow("flush to disk fails") << int(F::Sync) << EIO << "I/O error 5" << false;
    QTest::addRow("close fails") << int(F::Close) << EIO << "I/O error 5" << false;
}

void TestTextFile::inPlaceFaults()
{
    QFETCH(int, call);
    QFETCH(int, errorCode);
    QFETCH(QString, message);
    QFETCH(bool, oldKept);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("inplace")));
    const QByteArray target = path("inplace/list.txt");
    const QByteArray old = "old text, shorter than the new";
    const QByteArray text = QByteArray(3 * TextFileWriter::BufferSize, 'n');
    writeFile(target, old);
    const QStringList before = entries("inplace");

    // A folder the user may not write: the only way is in place.
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::FolderWritable, EACCES);
    TextFileWriter file(target, fs);
    QVERIFY(file.rewritesInPlace());
    fs.failAt(FaultyFileSystem::Call(call), errorCode);
    file.write(text);
    // Nothing touched before the commit.
    QCOMPARE(readFile(target), old);
    QCOMPARE(errorMessage([&] { file.commit(); }), message);
    if (message == NoError)
        QCOMPARE(readFile(target), text);
    if (oldKept)
        QCOMPARE(readFile(target), old);
    QCOMPARE(entries("inplace"), before);
    QCOMPARE(fs.created(), QByteArrayList());
}

void TestTextFile::fifoWithWriterIsAwaited()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs");
#else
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
#endif
}

void TestTextFile::folderOpenerOpensWhatThePathNames()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: descriptors of folders");
#else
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
#endif
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
