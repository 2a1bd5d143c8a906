#include "files/ByteText.h"
#include "files/InputFile.h"
#include "files/SideFiles.h"
#include "files/TextFileReader.h"
#include "files/TextFileWriter.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/PosixIo.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#ifndef Q_OS_WIN
#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <sys/statvfs.h>
#endif
#include <unistd.h>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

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
    void textLinesEndWhereTheirFormatSays_data();
    void textLinesEndWhereTheirFormatSays();
    void utf8IsToldFromOtherText_data();
    void utf8IsToldFromOtherText();

    void secondHardLinkSeesNewText();
    void ownerGroupAndModeStay_data();
    void ownerGroupAndModeStay();
    void danglingLinkCreatesItsTarget_data();
    void danglingLinkCreatesItsTarget();
    void writableFileInReadOnlyFolder();
    void inPlaceFaults_data();
    void inPlaceFaults();
    void everyFailureKeepsOldText_data();
    void everyFailureKeepsOldText();
    void killAtEveryCallLeavesOneWholeText_data();
    void killAtEveryCallLeavesOneWholeText();
    void noReservation_data();
    void noReservation();
    void leftoversOfUnfinishedSaves_data();
    void leftoversOfUnfinishedSaves();
    void concurrentRewritesInPlaceAreRefused_data();
    void concurrentRewritesInPlaceAreRefused();
    void longNameKeepsItsCopyWithinTheNameLimit();
    void fullExt2DiskKeepsOldText_data();
    void fullExt2DiskKeepsOldText();
    void sideFilesAreNoMoreOpenThanTheList_data();
    void sideFilesAreNoMoreOpenThanTheList();
    void failedUndoSaysWhereTheOldListIs_data();
    void failedUndoSaysWhereTheOldListIs();
    void twoUsersInAStickyFolder_data();
    void twoUsersInAStickyFolder();

private:
    QTemporaryDir m_dir;
    NativeFileSystem m_fs;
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
    if (const QByteArrayView tag(QTest::currentDataTag());
        tag == "unnamed, named just before the rename")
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
    // The one file named on the way: the copy of the old text, until the new text was on disk.
    QCOMPARE(fs.created().size(), 1);
    QVERIFY2(fs.created().first().startsWith(path("links/.list.txt.quorvid-old.")),
             fs.created().first());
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
    QTest::addColumn<int>("occurrence"); // of the call that fails

    // Without the copy of the old text (the folder cannot take it), the old text is kept in
    // memory: what fails before an old byte changes leaves it, what fails after puts it back.
    using F = FaultyFileSystem;
    QTest::addRow("no room: old size back")
        << int(F::Allocate) << ENOSPC << "I/O error 28" << true << 1;
    QTest::addRow("size limit: old size back")
        << int(F::Allocate) << EFBIG << "I/O error 27" << true << 1;
    QTest::addRow("file system cannot reserve: saved anyway")
        << int(F::Allocate) << EOPNOTSUPP << NoError << false << 1;
    QTest::addRow("write fails: old text back")
        << int(F::Write) << EIO << "I/O error 5" << true << 1;
    QTest::addRow("cutting to the new size fails: old text back")
        << int(F::Truncate) << EIO << "I/O error 5" << true << 1;
    QTest::addRow("flush to disk fails: old text back")
        << int(F::Sync) << EIO << "I/O error 5" << true << 1;
    QTest::addRow("close fails: old text back")
        << int(F::Close) << EIO << "I/O error 5" << true << 2;
}

void TestTextFile::inPlaceFaults()
{
    QFETCH(int, call);
    QFETCH(int, errorCode);
    QFETCH(QString, message);
    QFETCH(bool, oldKept);
    QFETCH(int, occurrence);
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
    fs.failAt(FaultyFileSystem::Call(call), errorCode, occurrence);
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
    NativeFileSystem fs;
    FolderOpener opener(fs);
    for (const QByteArray &p : paths) {
        const int expected = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
        const int expectedError = expected < 0 ? errno : 0;
        const int fd = opener.open(p);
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

namespace {

// Lines as a list holds them, numbered, so that a text cut or mixed anywhere shows.
QByteArray numberedLines(char fill, int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(47, fill) + '+' + QByteArray::number(i).rightJustified(9, '0') + "\r\n";
    return text;
}

using Call = FaultyFileSystem::Call;

// The errno that a failing call of kind gives in the sweep: a full disk where a file grows.
// A second name for the file at target.
bool hardLink(const QByteArray &target, const QByteArray &name)
{
#ifdef Q_OS_WIN
    return ::CreateHardLinkW(QString::fromUtf8(name).toStdWString().c_str(),
                             QString::fromUtf8(target).toStdWString().c_str(), nullptr);
#else
    return ::link(target.constData(), name.constData()) == 0;
#endif
}

int faultFor(Call call)
{
    switch (call) {
    case Call::Write:
    case Call::WriteAt:
    case Call::Allocate:
        return ENOSPC;
    case Call::CreateNew:
        return EMFILE;
    default:
        return EIO;
    }
}

// One save of a fixture: old text in target (with a second link when links is 2), and the new
// text the save writes.
struct SaveCase
{
    QByteArray target;
    QByteArray old;
    QByteArray text;
    int links = 1;
    bool unnamed = true;
    bool allocation = true;

    QByteArray link() const { return folderOf(target) + "second link"; }
    void prepare() const
    {
        QFile::remove(QFile::decodeName(link()));
        writeFile(target, old);
        if (links == 2 && !hardLink(target, link()))
            qFatal("cannot link the fixture");
    }
    void configure(FaultyFileSystem &fs) const
    {
        fs.setUnnamedFiles(unnamed);
        fs.setAllocation(allocation);
    }
    // The calls of the save, prepared, when nothing fails; none when it fails.
    QList<Call> callsOfSave() const
    {
        prepare();
        FaultyFileSystem fs;
        configure(fs);
        return save(target, text, fs) == NoError ? fs.log() : QList<Call>();
    }
};

void addSaveCases()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("oldLines");
    QTest::addColumn<int>("newLines");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("allocation");
    // 59 bytes a line: 11,000 lines are 10 of the writer's blocks.
    QTest::addRow("second link: in place, growing") << 2 << 11000 << 15000 << true << true;
    QTest::addRow("second link: in place, shrinking") << 2 << 15000 << 7000 << true << true;
    QTest::addRow("second link, no reservation: growing") << 2 << 11000 << 15000 << true << false;
    QTest::addRow("second link, no unnamed files: named copy")
        << 2 << 11000 << 15000 << false << true;
    QTest::addRow("one link: replaced") << 1 << 11000 << 15000 << true << true;
    QTest::addRow("one link, no unnamed files: replaced") << 1 << 11000 << 15000 << false << true;
}

// The save case of the current row of addSaveCases' table, in target.
SaveCase fetchedSaveCase(const QByteArray &target)
{
    QFETCH(int, links);
    QFETCH(int, oldLines);
    QFETCH(int, newLines);
    QFETCH(bool, unnamed);
    QFETCH(bool, allocation);
    return {target,    numberedLines('o', oldLines), numberedLines('n', newLines), links, unnamed,
            allocation};
}

} // namespace

void TestTextFile::everyFailureKeepsOldText_data()
{
    addSaveCases();
}

void TestTextFile::everyFailureKeepsOldText()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sweep")));
    const SaveCase fixture = fetchedSaveCase(path("sweep/list.fpt"));
    const int links = fixture.links;
    fixture.prepare();
    const QStringList before = entries("sweep");

    // Every call of the save in turn fails; the save either reports it and leaves the old text
    // and the folder as they were, or (where the failure does not matter) is done.
    const QList<Call> calls = fixture.callsOfSave();
    QVERIFY(calls.size() > 10);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const Call call = calls.at(i);
        const int occurrence = int(std::count(calls.begin(), calls.begin() + i + 1, call));
        fixture.prepare();
        FaultyFileSystem fs;
        fixture.configure(fs);
        fs.failAt(call, faultFor(call), occurrence);
        const QString outcome = save(fixture.target, fixture.text, fs);
        const QByteArray where = QByteArray::number(i + 1) + ": call kind " +
                                 QByteArray::number(int(call)) + ", " + outcome.toUtf8();
        if (outcome == NoError) {
            QVERIFY2(readFile(fixture.target) == fixture.text, where);
            // A copy that could not be removed stays, whole, and Load tells of it.
            const QByteArrayList copies = unfinishedSaveCopies(fixture.target, m_fs);
            if (call == Call::Remove && !copies.isEmpty()) {
                QVERIFY2(copies.size() == 1 && readFile(copies.first()) == fixture.old, where);
                QVERIFY(QFile::remove(QFile::decodeName(copies.first())));
            }
            QVERIFY2(entries("sweep") == before, where);
        } else {
            QVERIFY2(readFile(fixture.target) == fixture.old, where);
            QVERIFY2(entries("sweep") == before, where);
        }
        if (links == 2)
            QVERIFY2(readFile(fixture.link()) == readFile(fixture.target), where);
        QVERIFY2(fs.openDescriptors() == 0, where);
    }
}

void TestTextFile::killAtEveryCallLeavesOneWholeText_data()
{
    addSaveCases();
}

void TestTextFile::killAtEveryCallLeavesOneWholeText()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: a forked child that is killed");
#else
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("kill")));
    const SaveCase fixture = fetchedSaveCase(path("kill/list.fpt"));
    const int links = fixture.links;
    fixture.prepare();
    const QStringList before = entries("kill");

    const QList<Call> calls = fixture.callsOfSave();
    // The process is killed just before each call of the save in turn, as kill -9 or a crash
    // would end it: what it leaves is the old text, the new text, or the old text in a copy,
    // never a mix. Load then names the copy; the next save writes the new text, removes what is
    // useless (a temporary) and leaves the copy, which the Load after it names again. Of a run
    // of reads or writes, its first two, its last and every fourth are enough (a process forks
    // slowly under the sanitizers).
    const auto isData = [&](qsizetype i) {
        return i >= 0 && i < calls.size() &&
               (calls[i] == Call::Read || calls[i] == Call::Write || calls[i] == Call::WriteAt);
    };
    QList<int> killPoints;
    for (qsizetype i = 0, run = 0; i < calls.size(); ++i) {
        run = isData(i) && isData(i - 1) ? run + 1 : 0;
        const bool lastOfRun = !isData(i + 1);
        if (!isData(i) || run < 2 || lastOfRun || run % 4 == 0)
            killPoints << int(i + 1);
    }
    QVERIFY(killPoints.size() < calls.size());
    int copiesLeft = 0;
    for (const int i : std::as_const(killPoints)) {
        fixture.prepare();
        const QByteArray ended = inChildProcess([&] {
            FaultyFileSystem fs;
            fixture.configure(fs);
            fs.killAt(i);
            return save(fixture.target, fixture.text, fs).toUtf8();
        });
        const QByteArray where = "killed before call " + QByteArray::number(i);
        QVERIFY2(ended == "<child ended: 9>", where + ": " + ended);
        const QByteArray left = readFile(fixture.target);
        const QByteArrayList copies = unfinishedSaveCopies(fixture.target, m_fs);
        QVERIFY2(copies.size() <= 1, where);
        if (copies.isEmpty()) {
            QVERIFY2(left == fixture.old || left == fixture.text, where + ": a mixed text");
        } else {
            ++copiesLeft;
            QVERIFY2(readFile(copies.first()) == fixture.old,
                     where + ": the copy is not the old text");
            // No more readable to others than the list, and readable to the user.
            QVERIFY2((statusOf(copies.first()).st_mode & 07777) ==
                         ((statusOf(fixture.target).st_mode & 0666) | 0600),
                     where);
        }
        if (links == 2)
            QVERIFY2(readFile(fixture.link()) == left, where);

        FaultyFileSystem fs;
        QVERIFY2(save(fixture.target, fixture.text, fs) == NoError, where);
        QVERIFY2(readFile(fixture.target) == fixture.text, where);
        QVERIFY2(unfinishedSaveCopies(fixture.target, m_fs) == copies, where);
        QStringList expected = before;
        for (const QByteArray &copy : copies) {
            QVERIFY2(readFile(copy) == fixture.old, where + ": the next save touched the copy");
            expected << QFile::decodeName(copy.mid(copy.lastIndexOf('/') + 1));
        }
        expected.sort();
        QStringList got = entries("kill");
        got.sort();
        QVERIFY2(got == expected,
                 where + ": a temporary stays: " + got.join(QLatin1Char(' ')).toUtf8());
        for (const QByteArray &copy : copies)
            QVERIFY(QFile::remove(QFile::decodeName(copy)));
    }
    // In place, the copy covers the whole rewrite, many calls long.
    if (links == 2)
        QVERIFY2(copiesLeft > fixture.text.size() / TextFileWriter::BufferSize,
                 QByteArray::number(copiesLeft));
    else
        QCOMPARE(copiesLeft, 0);
#endif
}

void TestTextFile::noReservation_data()
{
    QTest::addColumn<bool>("folderTakesCopy");
    QTest::addColumn<qint64>("freeSpace"); // bytes; -1: a file-size limit instead
    QTest::addColumn<QString>("message");
    const qint64 old = numberedLines('o', 11000).size();
    QTest::addRow("full disk: no room for the copy") << true << old / 2 << "I/O error 28";
    QTest::addRow("full disk: no room past the old end") << true << old + 1000 << "I/O error 28";
    QTest::addRow("full disk, no copy: no room past the old end")
        << false << qint64(1000) << "I/O error 28";
    QTest::addRow("size limit") << true << qint64(-1) << "I/O error 27";
    QTest::addRow("size limit, no copy") << false << qint64(-1) << "I/O error 27";
}

void TestTextFile::noReservation()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: the file-size limit (RLIMIT_FSIZE)");
#else
    QFETCH(bool, folderTakesCopy);
    QFETCH(qint64, freeSpace);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("noreserve")));
    // As on ext3 and many network and FUSE file systems: the space cannot be reserved.
    const SaveCase fixture{path("noreserve/list.fpt"),
                           numberedLines('o', 11000),
                           numberedLines('n', 15000),
                           2,
                           true,
                           false};
    fixture.prepare();
    const QStringList before = entries("noreserve");
    const rlim_t limit = rlim_t(fixture.old.size() + 4096);
    QVERIFY(fixture.text.size() > qsizetype(limit));

    const QByteArray shown = inChildProcess([&] {
        if (freeSpace < 0) {
            ignoreFileSizeSignal();
            const struct rlimit limits = {limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &limits) != 0)
                return QByteArrayLiteral("no limit set");
        }
        FaultyFileSystem fs;
        fixture.configure(fs);
        if (!folderTakesCopy)
            fs.failAt(FaultyFileSystem::FolderWritable, EACCES);
        if (freeSpace >= 0)
            fs.setFreeSpace(freeSpace);
        const QString outcome = save(fixture.target, fixture.text, fs);
        return (outcome + (fs.openDescriptors() == 0 ? "" : " (a descriptor left open)")).toUtf8();
    });
    QCOMPARE(shown, message.toUtf8());
    QCOMPARE(readFile(fixture.target), fixture.old);
    QCOMPARE(statusOf(fixture.target).st_size, off_t(fixture.old.size()));
    QCOMPARE(entries("noreserve"), before);
#endif
}

namespace {

// What a file beside a list is, as the test plants it.
enum class Planted {
    OurFile,      // a regular file of the user's, with one name
    OtherOwner,   // the same, given to another user
    SymbolicLink, // a link to a file of the user's
    SecondName,   // a second name of a file of the user's
    Fifo,         // a FIFO, which must not make the save wait
    HeldBySave,   // a file of the user's that a save still running holds
};

} // namespace

void TestTextFile::leftoversOfUnfinishedSaves_data()
{
    QTest::addColumn<QByteArray>("name"); // beside the list "week.fpt"
    QTest::addColumn<int>("planted");
    QTest::addColumn<bool>("named");   // Load says that it holds the old list
    QTest::addColumn<bool>("removed"); // the next save removes it
    const auto row = [](const char *tag, const char *name, Planted planted, bool named,
                        bool removed) {
        QTest::addRow("%s", tag) << QByteArray(name) << int(planted) << named << removed;
    };
    // A copy holds a whole old list, perhaps the only one: it stays until the user acts.
    row("copy: named, stays", ".week.fpt.quorvid-old.AbCdEfGhIjK7", Planted::OurFile, true, false);
    row("copy under the older plain name: named, stays", ".week.fpt.quorvid-old", Planted::OurFile,
        true, false);
    // A temporary is of no use once its save has ended.
    row("temporary: removed", ".week.fpt.quorvid-new.AbCdEfGhIjK7", Planted::OurFile, false, true);
    row("temporary under the older plain name: removed", ".week.fpt.quorvid-new", Planted::OurFile,
        false, true);
    row("temporary under an older random name: removed", ".week.fpt.quorvid-new.AbCdE7",
        Planted::OurFile, false, true);
    // Nothing else is touched or named.
    row("the user's look-alike", ".week.fpt.quorvid-old.txt", Planted::OurFile, false, false);
    row("another list's copy", ".month.fpt.quorvid-old.AbCdEfGhIjK7", Planted::OurFile, false,
        false);
    row("another user's copy", ".week.fpt.quorvid-old.AbCdEfGhIjK7", Planted::OtherOwner, false,
        false);
    row("another user's temporary", ".week.fpt.quorvid-new.AbCdEfGhIjK7", Planted::OtherOwner,
        false, false);
    row("copy that is a link", ".week.fpt.quorvid-old.AbCdEfGhIjK7", Planted::SymbolicLink, false,
        false);
    row("temporary that is a link", ".week.fpt.quorvid-new", Planted::SymbolicLink, false, false);
    row("copy with a second name", ".week.fpt.quorvid-old.AbCdEfGhIjK7", Planted::SecondName, false,
        false);
    row("temporary with a second name", ".week.fpt.quorvid-new", Planted::SecondName, false, false);
    row("temporary that is a FIFO", ".week.fpt.quorvid-new", Planted::Fifo, false, false);
    row("copy held by a running save", ".week.fpt.quorvid-old.AbCdEfGhIjK7", Planted::HeldBySave,
        false, false);
    row("temporary held by a running save", ".week.fpt.quorvid-new.AbCdEfGhIjK7",
        Planted::HeldBySave, false, false);
}

void TestTextFile::leftoversOfUnfinishedSaves()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: owners, links, FIFOs and flock");
#else
    QFETCH(QByteArray, name);
    QFETCH(int, planted);
    QFETCH(bool, named);
    QFETCH(bool, removed);
    const Planted what = Planted(planted);
    if (what == Planted::OtherOwner && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const QString folder = m_dir.filePath(QStringLiteral("left"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QByteArray leftover = path("left/") + name;
    const QByteArray mine = path("left/mine.txt");
    // In place (a second link), so that the save makes a copy of its own beside the planted file.
    const SaveCase fixture{path("left/week.fpt"), "old\r\n", "new\r\n", 2};
    fixture.prepare();
    writeFile(mine, "the user's own file\r\n");

    int held = -1;
    switch (what) {
    case Planted::OurFile:
    case Planted::OtherOwner:
    case Planted::HeldBySave:
        writeFile(leftover, "older\r\n");
        if (what == Planted::OtherOwner)
            QCOMPARE(::chown(leftover.constData(), NobodyId, NobodyId), 0);
        if (what == Planted::HeldBySave) {
            held = ::open(leftover.constData(), O_RDONLY | O_CLOEXEC);
            // A lock of this process's own would not stop it; a save in another process holds
            // one, and the open file shares it.
            QCOMPARE(inChildProcess([&] { return QByteArray::number(::flock(held, LOCK_EX)); }),
                     QByteArray("0"));
        }
        break;
    case Planted::SymbolicLink:
        QCOMPARE(::symlink(mine.constData(), leftover.constData()), 0);
        break;
    case Planted::SecondName:
        QCOMPARE(::link(mine.constData(), leftover.constData()), 0);
        break;
    case Planted::Fifo:
        QCOMPARE(::mkfifo(leftover.constData(), 0600), 0);
        break;
    }
    const struct stat plantedStatus = statusOf(leftover);

    QCOMPARE(unfinishedSaveCopies(fixture.target, m_fs).contains(leftover), named);
    FaultyFileSystem fs;
    QCOMPARE(save(fixture.target, fixture.text, fs), NoError);
    QCOMPARE(readFile(fixture.target), fixture.text);
    QCOMPARE(fs.openDescriptors(), 0);
    const struct stat after = statusOf(leftover);
    QCOMPARE(after.st_ino == 0, removed);
    if (!removed) {
        QCOMPARE(after.st_ino, plantedStatus.st_ino);
        QCOMPARE(after.st_mode, plantedStatus.st_mode);
        if (S_ISREG(after.st_mode) && what != Planted::SecondName)
            QCOMPARE(readFile(leftover), QByteArray("older\r\n"));
    }
    QCOMPARE(readFile(mine), QByteArray("the user's own file\r\n"));
    // The save's own copy went with it; what Load names is only what was named before.
    QCOMPARE(unfinishedSaveCopies(fixture.target, m_fs),
             named ? QByteArrayList{leftover} : QByteArrayList{});
    if (held >= 0)
        ::close(held);
#endif
}

void TestTextFile::concurrentRewritesInPlaceAreRefused_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("whileHeld"); // the save's outcome while a rewrite holds the list
    QTest::addRow("replaced: the rename cannot mix texts") << 1 << NoError;
    // Two rewrites of one file at once would mix their texts: the second is refused.
    QTest::addRow("rewritten in place: refused") << 2 << "I/O error 16";
}

void TestTextFile::concurrentRewritesInPlaceAreRefused()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: flock and a child process");
#else
    QFETCH(int, links);
    QFETCH(QString, whileHeld);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("busy")));
    const SaveCase fixture{path("busy/week.fpt"), "old\r\n", "new\r\n", links};
    fixture.prepare();
    const QStringList before = entries("busy");
    const int held = ::open(fixture.target.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(inChildProcess([&] { return QByteArray::number(::flock(held, LOCK_EX)); }),
             QByteArray("0"));
    QCOMPARE(save(fixture.target, fixture.text, m_fs), whileHeld);
    QCOMPARE(readFile(fixture.target), whileHeld == NoError ? fixture.text : fixture.old);
    QCOMPARE(entries("busy"), before);
    ::close(held);
#endif
}

void TestTextFile::longNameKeepsItsCopyWithinTheNameLimit()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("long")));
    const QByteArray name(255, 'L');
    const QByteArray other = QByteArray(254, 'L') + 'M';
    const SaveCase fixture{path("long/") + name, "old\r\n", "new\r\n", 2};
    fixture.prepare();
    const QByteArray prefix = SideFiles::namePrefix(fixture.target, SideFiles::Kind::Copy);
    // Two long names that share their start do not share their copies.
    QVERIFY(SideFiles::namePrefix(path("long/") + other, SideFiles::Kind::Copy) != prefix);

    FaultyFileSystem fs;
    QCOMPARE(save(fixture.target, fixture.text, fs), NoError);
    QCOMPARE(readFile(fixture.target), fixture.text);
    // The copy was made, under a name that fits (first as a temporary where the file system
    // has no unnamed files).
    QCOMPARE(fs.created().size(), 1);
    const QByteArray made = fs.created().first();
    const QByteArray temporaryPrefix =
        SideFiles::namePrefix(fixture.target, SideFiles::Kind::Temporary);
    QVERIFY2((made.startsWith(prefix) || made.startsWith(temporaryPrefix)) &&
                 made.size() - folderOf(made).size() <= 255,
             made);
    QVERIFY2(prefix.mid(folderOf(prefix).size()).startsWith('.' + name.left(200)), prefix);
    QCOMPARE(entries("long").size(), 2);
}

void TestTextFile::textLinesEndWhereTheirFormatSays_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("anyEnd"); // else LF only
    QTest::addColumn<QByteArrayList>("lines");

    QTest::addRow("empty text: no line") << QByteArray() << true << QByteArrayList{};
    QTest::addRow("an end at the end adds no line")
        << QByteArray("a\n") << true << QByteArrayList{"a"};
    QTest::addRow("any end: LF, CR LF, lone CR, none")
        << QByteArray("a\nb\r\nc\rd") << true << QByteArrayList{"a", "b", "c", "d"};
    QTest::addRow("any end: CR LF CR LF is two lines, the second empty")
        << QByteArray("a\r\n\r\n") << true << QByteArrayList{"a", ""};
    QTest::addRow("LF only: a CR stays in its line")
        << QByteArray("a\r\nb\rc\n\n") << false << QByteArrayList{"a\r", "b\rc", ""};
    QTest::addRow("zero bytes are ordinary")
        << QByteArray("a\0b\n", 4) << false << QByteArrayList{QByteArray("a\0b", 3)};
}

void TestTextFile::textLinesEndWhereTheirFormatSays()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, anyEnd);
    QFETCH(QByteArrayList, lines);

    TextLines reader(text, anyEnd ? TextLines::AnyEnd : TextLines::LfEnd);
    QByteArrayList read;
    for (QByteArrayView line; reader.next(line);)
        read << line.toByteArray();
    QCOMPARE(read, lines);
}

// Names that are no UTF-8 are read in the ANSI code page on Windows: the test decides which.
void TestTextFile::utf8IsToldFromOtherText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QTest::addRow("empty") << QByteArray() << true;
    QTest::addRow("ASCII") << QByteArray("plain name.txt") << true;
    QTest::addRow("UTF-8 e acute") << QByteArray("\xC3\xA9t\xC3\xA9.txt") << true;
    QTest::addRow("four bytes") << QByteArray("\xF0\x9F\x98\x80.txt") << true;
    QTest::addRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "a") << true;
    QTest::addRow("code page 1252: e acute") << QByteArray("\xE9t\xE9.txt") << false;
    QTest::addRow("code page 1252: u umlaut, sharp s, euro")
        << QByteArray("J\xFCrgen Stra\xDF\x65 \x80.txt") << false;
    QTest::addRow("cut at the end") << QByteArray("a\xC3") << false;
    QTest::addRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    QTest::addRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::addRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
}

void TestTextFile::utf8IsToldFromOtherText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(isUtf8(bytes), utf8);
}

namespace {

#ifndef Q_OS_WIN
int run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
#endif

#ifndef Q_OS_WIN // an ext2 image mounted by loop device is Linux's
// A small ext2 file system in an image file, mounted through a loop device while it lives: a
// real file system that cannot reserve space. Needs root and loop devices, which a container
// may lack.
class Ext2Mount
{
public:
    Ext2Mount(const QString &image, const QString &folder) : m_folder(folder)
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) {
            m_why = QStringLiteral("cannot make the image");
            return;
        }
        file.close();
        QDir().mkpath(folder);
        // No blocks kept for root, so that what is free is free to the test, which runs as root.
        if (run(QStringLiteral("mke2fs"),
                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext2"),
                 QStringLiteral("-m"), QStringLiteral("0"), QStringLiteral("-F"), image}) != 0)
            m_why = QStringLiteral("mke2fs is not there or failed");
        else if (run(QStringLiteral("mount"),
                     {QStringLiteral("-o"), QStringLiteral("loop"), image, folder}) != 0)
            m_why = QStringLiteral("no loop device can be mounted here (a container?)");
        else
            m_mounted = true;
    }
    ~Ext2Mount()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_folder});
    }
    // Why the file system is not there, or empty.
    const QString &why() const { return m_why; }

private:
    QString m_folder;
    QString m_why;
    bool m_mounted = false;
};

qint64 freeBytes(const QByteArray &folder)
{
    struct statvfs st = {};
    return ::statvfs(folder.constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize) : -1;
}
#endif

} // namespace

void TestTextFile::fullExt2DiskKeepsOldText_data()
{
    QTest::addColumn<qint64>("free"); // KiB left free before the save
    QTest::addColumn<bool>("folderTakesCopy");
    QTest::addColumn<QString>("message");
    // The old list takes 650 KB, the new one 1300 KB.
    QTest::addRow("no room for the copy") << qint64(300) << true << "I/O error 28";
    QTest::addRow("room for the copy, not for the growth")
        << qint64(1000) << true << "I/O error 28";
    QTest::addRow("room for both") << qint64(2500) << true << NoError;
    QTest::addRow("no copy (the folder refuses it), no room for the growth")
        << qint64(300) << false << "I/O error 28";
}

void TestTextFile::fullExt2DiskKeepsOldText()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: an ext2 image on a loop device");
#else
    QFETCH(qint64, free);
    QFETCH(bool, folderTakesCopy);
    QFETCH(QString, message);
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    const QString folder = m_dir.filePath(QStringLiteral("ext2"));
    const Ext2Mount mount(m_dir.filePath(QStringLiteral("ext2.img")), folder);
    if (!mount.why().isEmpty())
        QSKIP(qPrintable(mount.why()));
    const QByteArray root = QFile::encodeName(folder) + '/';
    NativeFileSystem fs;
    QByteArray fixtureFile = root + "list.fpt";
    writeFile(fixtureFile, "x");
    {
        const int fd = fs.openExistingForWriting(fixtureFile);
        QCOMPARE(fs.allocate(fd, 100), -EOPNOTSUPP); // what makes this file system the case
        fs.close(fd);
    }
    const SaveCase fixture{fixtureFile, numberedLines('o', 11000), numberedLines('n', 22000), 2};
    fixture.prepare();
    // The rest of the disk is taken, but for free KiB.
    const qint64 filler = freeBytes(root) - free * 1024;
    QVERIFY(filler > 0);
    writeFile(root + "filler", QByteArray(filler, 'f'));
    const QStringList before =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    FaultyFileSystem faulty;
    if (!folderTakesCopy)
        faulty.failAt(FaultyFileSystem::FolderWritable, EACCES);
    QCOMPARE(save(fixture.target, fixture.text, faulty), message);
    QCOMPARE(readFile(fixture.target), message == NoError ? fixture.text : fixture.old);
    QCOMPARE(readFile(fixture.link()), readFile(fixture.target));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
#endif
}

namespace {

#ifndef Q_OS_WIN
// Every file beside the list at target that is not the list: what the folder names beside it,
// and what this process holds open there, named or not (an unnamed temporary too).
struct SideFileStatus
{
    QByteArray what;
    struct stat st;
};

std::vector<SideFileStatus> sideFilesOf(const QByteArray &target)
{
    std::vector<SideFileStatus> found;
    struct stat list = {};
    ::stat(target.constData(), &list);
    const QByteArray folder = folderOf(target);
    const auto add = [&](const QByteArray &what, const struct stat &st) {
        if (S_ISREG(st.st_mode) && !(st.st_dev == list.st_dev && st.st_ino == list.st_ino))
            found.push_back({what, st});
    };
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            struct stat st;
            if (entry->d_name[0] == '.' &&
                ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                add(QByteArray("name ") + entry->d_name, st);
        }
        ::closedir(dir);
    }
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(fds)) {
            char where[4096];
            const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(link.constData(), where, sizeof where);
            struct stat st;
            if (n > 0 && QByteArray(where, n).startsWith(folder) &&
                ::stat(link.constData(), &st) == 0)
                add("descriptor " + QByteArray(where, n), st);
        }
        ::closedir(fds);
    }
    return found;
}

// Why the side file st lets someone but the user do more than the list allows, or nothing: its
// group may have the list's rights only when it is the list's group, the others only theirs.
QByteArray tooOpen(const struct stat &st, const struct stat &list)
{
    const mode_t groupAllowed = st.st_gid == list.st_gid ? list.st_mode & 0070 : 0;
    if ((st.st_mode & 0070) & ~groupAllowed)
        return "its group " + QByteArray::number(st.st_gid) + " may " +
               QByteArray::number(st.st_mode & 0070, 8);
    if ((st.st_mode & 0007) & ~(list.st_mode & 0007))
        return "others may " + QByteArray::number(st.st_mode & 0007, 8);
    return {};
}
#endif

} // namespace

void TestTextFile::sideFilesAreNoMoreOpenThanTheList_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("otherGroup");   // the list's group is not the user's (root only)
    QTest::addColumn<bool>("groupRefused"); // giving a file that group fails
    QTest::addColumn<unsigned>("copyMode"); // the copy's mode once it holds the old text
    QTest::addRow("replaced, 0600") << 1 << true << 0600u << false << false << 0u;
    QTest::addRow("replaced, no unnamed files, 0600")
        << 1 << false << 0600u << false << false << 0u;
    QTest::addRow("replaced, no unnamed files, 0640 of another group")
        << 1 << false << 0640u << true << false << 0u;
    QTest::addRow("in place, 0600") << 2 << true << 0600u << false << false << 0600u;
    QTest::addRow("in place, no unnamed files, 0600")
        << 2 << false << 0600u << false << false << 0600u;
    QTest::addRow("in place, no unnamed files, 0644")
        << 2 << false << 0644u << false << false << 0644u;
    QTest::addRow("in place, 0640 of another group: the copy takes it")
        << 2 << false << 0640u << true << false << 0640u;
    QTest::addRow("in place, 0640 of a group the copy cannot take: the copy stays the user's")
        << 2 << false << 0640u << true << true << 0600u;
}

void TestTextFile::sideFilesAreNoMoreOpenThanTheList()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: mode bits and groups");
#else
    QFETCH(int, links);
    QFETCH(bool, unnamed);
    QFETCH(unsigned, mode);
    QFETCH(bool, otherGroup);
    QFETCH(bool, groupRefused);
    QFETCH(unsigned, copyMode);
    if (otherGroup && ::geteuid() != 0)
        QSKIP("only root can give a file to a group it is not in");
    const QString folder = m_dir.filePath(QStringLiteral("private"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // An umask that lets everyone read: what a side file must not follow.
    const mode_t umaskBefore = ::umask(0);
    const SaveCase fixture{path("private/list.fpt"), numberedLines('o', 3000),
                           numberedLines('n', 4000), links, unnamed};
    fixture.prepare();
    QCOMPARE(::chmod(fixture.target.constData(), mode), 0);
    if (otherGroup)
        QCOMPARE(::chown(fixture.target.constData(), uid_t(-1), NobodyId), 0);
    struct stat list = {};
    QCOMPARE(::stat(fixture.target.constData(), &list), 0);

    // Before every call of the save, each side file that exists is looked at.
    QByteArrayList faults;
    std::optional<struct stat> copy; // the copy, last seen holding the whole old text
    FaultyFileSystem fs;
    fixture.configure(fs);
    if (groupRefused)
        fs.failAt(FaultyFileSystem::SetGroup, EPERM);
    fs.setCallHook([&](FaultyFileSystem::Call) {
        for (const SideFileStatus &side : sideFilesOf(fixture.target)) {
            if (const QByteArray why = tooOpen(side.st, list); !why.isEmpty())
                faults << QByteArray::number(fs.calls()) + ": " + side.what + ": " + why;
            if (side.st.st_size == qint64(fixture.old.size()))
                copy = side.st;
        }
    });
    const QString outcome = save(fixture.target, fixture.text, fs);
    ::umask(umaskBefore);
    QCOMPARE(outcome, NoError);
    QVERIFY2(faults.isEmpty(), faults.join('\n').constData());
    QCOMPARE(readFile(fixture.target), fixture.text);
    const struct stat after = statusOf(fixture.target);
    QCOMPARE(unsigned(after.st_mode & 07777), mode);
    QCOMPARE(after.st_gid, list.st_gid);
    if (copyMode != 0) {
        QVERIFY(copy.has_value());
        QCOMPARE(unsigned(copy->st_mode & 07777), copyMode);
        if (!groupRefused)
            QCOMPARE(copy->st_gid, list.st_gid);
    }
    QCOMPARE(sideFilesOf(fixture.target).size(), size_t(0));
#endif
}

void TestTextFile::failedUndoSaysWhereTheOldListIs_data()
{
    QTest::addColumn<bool>("folderTakesCopy");
    QTest::addColumn<bool>("allocation");
    QTest::addColumn<qint64>("freeSpace"); // bytes, or -1: as much as there is
    QTest::addColumn<int>("firstCall");    // the first fault: the save fails
    QTest::addColumn<int>("firstError");
    QTest::addColumn<int>("firstOccurrence");
    QTest::addColumn<int>("secondCall"); // the second: the old text cannot be put back
    QTest::addColumn<int>("secondOccurrence");
    QTest::addColumn<QString>("failure");
    using F = FaultyFileSystem;
    // The old list is 11 blocks long: its copy takes 11 writes, and the new one is longer.
    QTest::addRow("no reservation, full disk past the old end, cutting back fails")
        << true << false << qint64(1000) << int(F::None) << 0 << 0 << int(F::Truncate) << 1
        << "I/O error 28";
    QTest::addRow("write fails, putting back fails")
        << true << true << qint64(-1) << int(F::Write) << EIO << 12 << int(F::WriteAt) << 1
        << "I/O error 5";
    QTest::addRow("flush fails, reading the copy back fails")
        << true << true << qint64(-1) << int(F::Sync) << EIO << 3 << int(F::Read) << 12
        << "I/O error 5";
    QTest::addRow("no copy, no reservation, full disk past the old end, cutting back fails")
        << false << false << qint64(1000) << int(F::None) << 0 << 0 << int(F::Truncate) << 1
        << "I/O error 28";
    QTest::addRow("no copy, write fails, putting back fails")
        << false << true << qint64(-1) << int(F::Write) << EIO << 1 << int(F::WriteAt) << 1
        << "I/O error 5";
    QTest::addRow("no copy, the list cannot be read, write fails")
        << false << true << qint64(-1) << int(F::Write) << EIO << 1 << int(F::OpenForReading) << 1
        << "I/O error 5";
}

void TestTextFile::failedUndoSaysWhereTheOldListIs()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: a second link rewrites in place");
#else
    QFETCH(bool, folderTakesCopy);
    QFETCH(bool, allocation);
    QFETCH(qint64, freeSpace);
    QFETCH(int, firstCall);
    QFETCH(int, firstError);
    QFETCH(int, firstOccurrence);
    QFETCH(int, secondCall);
    QFETCH(int, secondOccurrence);
    QFETCH(QString, failure);
    const QString folder = m_dir.filePath(QStringLiteral("undo"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const SaveCase fixture{path("undo/list.fpt"),
                           numberedLines('o', 11000),
                           numberedLines('n', 15000),
                           2,
                           true,
                           allocation};
    fixture.prepare();

    FaultyFileSystem fs;
    fixture.configure(fs);
    const int secondError = secondCall == FaultyFileSystem::OpenForReading ? EACCES : EIO;
    fs.failAt(FaultyFileSystem::Call(secondCall), secondError, secondOccurrence);
    if (firstCall != FaultyFileSystem::None)
        fs.alsoFailAt(FaultyFileSystem::Call(firstCall), firstError, firstOccurrence);
    if (!folderTakesCopy)
        fs.alsoFailAt(FaultyFileSystem::FolderWritable, EACCES);
    if (freeSpace >= 0)
        fs.setFreeSpace(fixture.old.size() * (folderTakesCopy ? 1 : 0) + freeSpace);
    const QString message = save(fixture.target, fixture.text, fs);
    QCOMPARE(fs.openDescriptors(), 0);

    // The list may be anything now; the message says so, and where the whole old list is.
    const QByteArrayList copies = unfinishedSaveCopies(fixture.target, m_fs);
    if (folderTakesCopy) {
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(copies.first()), fixture.old);
        QCOMPARE(message, failure +
                              "; the list may be damaged; the whole list as it was before "
                              "this save is in " +
                              QFile::decodeName(copies.first()) +
                              " (to restore it, rename that file over the list)");
    } else {
        QCOMPARE(copies, QByteArrayList());
        QCOMPARE(message, failure + "; the list may be damaged, and no copy of it as it was "
                                    "before this save could be kept");
    }
    // Nothing else is left beside it.
    QCOMPARE(entries("undo").size(), 2 + copies.size());
#endif
}

namespace {

#ifndef Q_OS_WIN
// Two users of the machine, neither root: the first saves lists, the second shares the folder.
constexpr uid_t Saver = 2001;
constexpr uid_t Other = 2002;

// What work returns, run in a child process as user (with that user's group and no other). The
// child keeps root as its saved user, so that a child of its own can become another user.
QByteArray asUser(uid_t user, const std::function<QByteArray()> &work)
{
    return inChildProcess([&] {
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
            ::setgroups(0, nullptr) != 0 || ::setresgid(user, user, 0) != 0 ||
            ::setresuid(user, user, 0) != 0)
            return QByteArrayLiteral("cannot become the user");
        return work();
    });
}
#endif

} // namespace

void TestTextFile::twoUsersInAStickyFolder_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addRow("unnamed files") << true;
    QTest::addRow("no unnamed files (as over NFS)") << false;
}

void TestTextFile::twoUsersInAStickyFolder()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: users and a folder with the sticky bit");
#else
    QFETCH(bool, unnamed);
    if (::geteuid() != 0)
        QSKIP("needs root, to run the two users' sides as two other users");
    // A folder that every user may write, as /tmp: each may remove only his own files.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const QString shared = m_dir.filePath(QStringLiteral("shared"));
    QDir(shared).removeRecursively();
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QByteArray folder = QFile::encodeName(shared) + '/';
    // The saver's private list, with a second link so that it is rewritten in place.
    const SaveCase fixture{folder + "list.fpt", numberedLines('o', 3000), numberedLines('n', 4000),
                           2, unnamed};
    QCOMPARE(asUser(Saver,
                    [&] {
                        ::umask(077);
                        fixture.prepare();
                        return QByteArrayLiteral("ok");
                    }),
             QByteArray("ok"));

    // The other user plants files under the names a save might use, and links.
    const QByteArrayList planted = {".list.fpt.quorvid-old", ".list.fpt.quorvid-new",
                                    ".list.fpt.quorvid-old.AbCdEfGhIjK7",
                                    ".list.fpt.quorvid-new.AbCdEfGhIjK7"};
    QCOMPARE(
        asUser(Other,
               [&] {
                   ::umask(0);
                   for (const QByteArray &name : planted)
                       writeFile(folder + name, "planted\r\n");
                   if (::symlink((folder + "list.fpt").constData(),
                                 (folder + ".list.fpt.quorvid-old.LinkLinkLin7").constData()) != 0)
                       return QByteArrayLiteral("no link");
                   return QByteArrayLiteral("ok");
               }),
        QByteArray("ok"));
    QStringList plantedEntries = entries("shared");

    // Before every call of the save, the other user tries to read each of the saver's files.
    const auto otherReads = [&] {
        return asUser(Other, [&] {
            QByteArray read;
            for (const QString &name : QDir(shared).entryList(QDir::Files | QDir::Hidden)) {
                const QByteArray file = folder + QFile::encodeName(name);
                struct stat st;
                if (::lstat(file.constData(), &st) == 0 && st.st_uid == Saver &&
                    readFile(file) != "<unreadable>")
                    read += file + ' ';
            }
            return read;
        });
    };
    QCOMPARE(asUser(Saver,
                    [&] {
                        FaultyFileSystem fs;
                        fixture.configure(fs);
                        QByteArray read;
                        fs.setCallHook([&](FaultyFileSystem::Call) { read += otherReads(); });
                        const QString outcome = save(fixture.target, fixture.text, fs);
                        NativeFileSystem native;
                        return outcome.toUtf8() + " | read: " + read + " | named: " +
                               unfinishedSaveCopies(fixture.target, native).join(' ');
                    }),
             NoError.toUtf8() + " | read:  | named: ");
    QCOMPARE(readFile(fixture.target), fixture.text);
    QCOMPARE(entries("shared"), plantedEntries);
    for (const QByteArray &name : planted)
        QCOMPARE(readFile(folder + name), QByteArray("planted\r\n"));

    // A save killed midway leaves the saver's copy: the other user cannot read it, Load names it
    // and only it, and the next save keeps it.
    // Killed just before the second write of the new text, after the reservation.
    const int killAt = int(fixture.callsOfSave().indexOf(Call::Allocate)) + 3;
    QVERIFY(killAt > 3);
    fixture.prepare();
    QCOMPARE(asUser(Saver,
                    [&] {
                        FaultyFileSystem fs;
                        fixture.configure(fs);
                        fs.killAt(killAt);
                        return save(fixture.target, fixture.text, fs).toUtf8();
                    }),
             QByteArray("<child ended: 9>"));
    QCOMPARE(otherReads(), QByteArray());
    const QByteArray named = asUser(Saver, [&] {
        NativeFileSystem native;
        const QByteArrayList before = unfinishedSaveCopies(fixture.target, native);
        const QString outcome = save(fixture.target, fixture.text, native);
        const QByteArrayList after = unfinishedSaveCopies(fixture.target, native);
        return before == after ? outcome.toUtf8() + " | " + after.join(' ') : "copies changed";
    });
    const QByteArrayList copies = named.mid(named.indexOf(" | ") + 3).split(' ');
    QCOMPARE(named.left(named.indexOf(" | ")), NoError.toUtf8());
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.first().startsWith(folder + ".list.fpt.quorvid-old."), named);
    QVERIFY(!planted.contains(copies.first().mid(folder.size())));
    QCOMPARE(readFile(copies.first()), fixture.old);
    QCOMPARE(readFile(fixture.target), fixture.text);
#endif
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
