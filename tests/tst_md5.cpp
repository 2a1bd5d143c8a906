/*
 * Checks the TMD5 component and the MD5Stream class against the RFC 1321 messages and the digests
 * of the external md5sum tool. Each data function fills a table of rows, and the test of the same
 * name fetches one row per run, feeds the bytes in and compares hexadecimal digests. Inputs that
 * need a file go through fixture() into one temporary folder shared by the whole run. Tests that
 * need md5sum skip themselves when initTestCase() did not find it. Failure cases start from a
 * known digest pattern and expect it unchanged.
 */
#include "digest/MD5.h"
#include "digest/MD5Stream.h"
#include "support/Md5Oracles.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <climits>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same size and seed give the same bytes in every run, so a failing row can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    // Leaving the buffer uninitialized is fine because the loop below writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// A digest value no run of the engine can produce by accident, to see that a failed run
// leaves the caller's bytes alone.
TMD5Digest untouchedPattern()
{
    TMD5Digest digest;
    digest.fill(0xa5);
    return digest;
}

} // namespace

// Qt Test calls initTestCase() first, and before each test the slot of the same name with the
// suffix _data. One object serves all tests, so the members keep their values from one to the
// next.
class TestMD5 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rfcSuite_data();
    void rfcSuite();
    void fileMatchesMd5sum_data();
    void fileMatchesMd5sum();
    void memoryMatchesMd5sum_data();
    void memoryMatchesMd5sum();
    void fileOpenForWritingIsRead();
    void unreadableFileFails_data();
    void unreadableFileFails();
    void invalidMemoryInputFails_data();
    void invalidMemoryInputFails();
    void freshComponentIsZero();
    void runsAreIndependent();
    void ownerDeletesComponent();
    void streamTakesAnyPieces_data();
    void streamTakesAnyPieces();

private:
    QString fixture(const QString &name, const QByteArray &bytes);
    QByteArray md5sum(const QString &path);
    QByteArray fileDigest(TMD5 &md5, const QString &path);

    // Deleted with its contents when the test object goes, so the tests do not remove their files.
    QTemporaryDir m_dir;
    bool m_md5sumInstalled = false;
};

// A failed check here makes Qt Test give up the remaining tests, so they can rely on the folder
// being there.
void TestMD5::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_md5sumInstalled = md5sumInstalled();
}

// A file of the test's folder holding bytes.
QString TestMD5::fixture(const QString &name, const QByteArray &bytes)
{
    // filePath() gives an empty string when the temporary folder could not be made; callers test
    // for that.
    const QString path = m_dir.filePath(name);
    writeFile(path, bytes);
    return path;
}

// The digest of the independent tool, as lower-case hexadecimal; empty when it failed.
QByteArray TestMD5::md5sum(const QString &path)
{
    // value(0) yields an empty array when the list has no entry, where plain indexing would be out
    // of range.
    return md5sumDigests({path}).value(0);
}

// Runs the given component on a file, overwriting its input type, path and output pointer but no
// other input. A failed run returns the word "failed", which can never equal a 32-digit digest and
// shows up readably in a comparison.
QByteArray TestMD5::fileDigest(TMD5 &md5, const QString &path)
{
    TMD5Digest digest{};
    md5.InputType = SourceFile;
    md5.InputFilePath = QFile::encodeName(path);
    md5.OutputDigest = &digest;
    return md5.ComputeDigest() ? lowerHex(digest) : QByteArray("failed");
}

void TestMD5::rfcSuite_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    const struct
    {
        const char *name;
        TSourceType type;
    } sources[] = {{"file", SourceFile}, {"byte block", SourceByteArray}, {"string", SourceString}};

    // Crosses each source with each message of the suite, so that every way of handing in the
    // bytes must give the same published digest.
    for (const auto &source : sources) {
        for (const RfcMessage &entry : rfc1321Suite())
            QTest::addRow("%s: %s", source.name, entry.name)
                << int(source.type) << entry.message << entry.digest;
    }
}

void TestMD5::rfcSuite()
{
    QFETCH(int, source);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);

    TMD5 md5;
    // Starting from the pattern exposes a run that reports success without writing the digest.
    TMD5Digest digest = untouchedPattern();
    md5.InputType = TSourceType(source);
    md5.OutputDigest = &digest;
    // All three inputs get the same message, so one body serves every row whatever its source.
    const QString path = fixture(QStringLiteral("message"), message);
    QVERIFY(!path.isEmpty());
    md5.InputFilePath = QFile::encodeName(path);
    md5.InputArray = reinterpret_cast<const quint8 *>(message.constData());
    md5.InputLength = qint32(message.size());
    md5.InputString = message;

    QVERIFY(md5.ComputeDigest());
    QCOMPARE(lowerHex(digest), expected);
}

// MD5 padding adds one byte and an 8-byte length. With 55 bytes that makes 55 + 1 + 8 = 64,
// exactly one block, while 56 bytes spill into a second. In the same way 4087 + 9 = 4096 fills the
// piece and 4088 does not. The larger sizes repeat this after a full read: 69632 is 65536 + 4096,
// and 69688 is 56 more.
void TestMD5::fileMatchesMd5sum_data()
{
    QTest::addColumn<qsizetype>("size");

    // Around the 64-byte block, the 56-byte padding limit, the 4096-byte piece, and the
    // 64 KiB that one read takes in.
    const qsizetype sizes[] = {0,     55,    56,    63,    64,     4087,        4088,
                               4095,  4096,  4097,  8192,  65535,  65536,       65537,
                               69631, 69632, 69688, 69689, 131072, 1048576 + 17};
    for (const qsizetype size : sizes)
        QTest::addRow("%lld bytes", qlonglong(size)) << size;
    for (int i = 0; i < 3; ++i) {
        // The upper bound is excluded, so sizes run from 1 to 3145727. They differ between runs,
        // but the row name shows the size and the size seeds the content, so a failure can be
        // rebuilt.
        const qsizetype size = QRandomGenerator::global()->bounded(1, 3 * 1048576);
        QTest::addRow("random size %lld bytes", qlonglong(size)) << size;
    }
}

void TestMD5::fileMatchesMd5sum()
{
    QFETCH(qsizetype, size);
    if (!m_md5sumInstalled)
        QSKIP("md5sum, the reference digest, is not installed");

    const QString path = fixture(QStringLiteral("sized"), randomBytes(size, quint32(size)));
    QVERIFY(!path.isEmpty());
    const QByteArray expected = md5sum(path);
    // An MD5 digest is 32 hexadecimal digits. Checking the length first tells a failure of the
    // tool from a wrong digest.
    QCOMPARE(expected.size(), 32);

    TMD5 md5;
    QCOMPARE(fileDigest(md5, path), expected);
}

void TestMD5::memoryMatchesMd5sum_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("byte block of 0 bytes") << int(SourceByteArray) << QByteArray();
    QTest::addRow("byte block of 4095 bytes") << int(SourceByteArray) << randomBytes(4095, 1);
    QTest::addRow("byte block of 4096 bytes") << int(SourceByteArray) << randomBytes(4096, 2);
    QTest::addRow("byte block of 4151 bytes, the old limit")
        << int(SourceByteArray) << randomBytes(4151, 3);
    // 4151 bytes plus 9 of padding make 4160, exactly 65 blocks; one byte more needs a 66th.
    QTest::addRow("byte block of 4152 bytes") << int(SourceByteArray) << randomBytes(4152, 4);
    QTest::addRow("byte block of 10000 bytes") << int(SourceByteArray) << randomBytes(10000, 5);
    QTest::addRow("byte block of 1 MiB + 17 bytes")
        << int(SourceByteArray) << randomBytes(1048576 + 17, 6);
    QTest::addRow("string of 300 characters") << int(SourceString) << randomBytes(300, 7);
    QTest::addRow("string of 10000 characters") << int(SourceString) << randomBytes(10000, 8);
    // The length is given because the constructor would otherwise stop at the zero byte: 6 + 1 + 5
    // = 12.
    QTest::addRow("string with a zero byte inside")
        << int(SourceString) << QByteArray("before\0after", 12);
    QTest::addRow("string of zero bytes only") << int(SourceString) << QByteArray(70, '\0');
}

void TestMD5::memoryMatchesMd5sum()
{
    QFETCH(int, source);
    QFETCH(QByteArray, bytes);
    if (!m_md5sumInstalled)
        QSKIP("md5sum, the reference digest, is not installed");

    const QString path = fixture(QStringLiteral("same-bytes"), bytes);
    QVERIFY(!path.isEmpty());
    const QByteArray expected = md5sum(path);
    QCOMPARE(expected.size(), 32);

    TMD5 md5;
    TMD5Digest digest = untouchedPattern();
    md5.InputType = TSourceType(source);
    md5.OutputDigest = &digest;
    if (source == SourceByteArray) {
        // The component gets a pointer into bytes, which must stay alive and unchanged until the
        // run ends. For the row of 0 bytes constData() is still not null.
        md5.InputArray = reinterpret_cast<const quint8 *>(bytes.constData());
        md5.InputLength = qint32(bytes.size());
    } else {
        md5.InputString = bytes;
    }
    QVERIFY(md5.ComputeDigest());
    QCOMPARE(lowerHex(digest), expected);
}

void TestMD5::fileOpenForWritingIsRead()
{
    if (!m_md5sumInstalled)
        QSKIP("md5sum, the reference digest, is not installed");
    const QString path = fixture(QStringLiteral("held"), randomBytes(5000, 9));
    QVERIFY(!path.isEmpty());

    // The shell opens the file for appending and keeps it open while it sleeps.
    QProcess holder;
    // The argument after the script becomes $0 and the path $1, so the path needs no escaping.
    // Appending keeps the content intact. The word "open" is printed only once descriptor 3 is
    // held, and the second exec turns the shell itself into sleep, so kill() ends the process that
    // holds the file.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$1\"; echo open; exec sleep 30"),
                  QStringLiteral("sh"), path});
    QVERIFY(holder.waitForStarted());
    // Waiting for the output, not just for the start, makes sure the file is already open for
    // writing when the digest is taken.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput(), QByteArray("open\n"));

    TMD5 md5;
    const QByteArray digest = fileDigest(md5, path);
    QCOMPARE(holder.state(), QProcess::Running);
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(digest, md5sum(path));
}

void TestMD5::unreadableFileFails_data()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs, devices, link loops");
#else
    QTest::addColumn<QByteArray>("path");

    const QByteArray dir = QFile::encodeName(m_dir.path());
    // mkfifo() fails on a path that exists, so any earlier entry is removed first; it does not
    // matter if there was none.
    const QByteArray fifo = dir + "/fifo";
    ::unlink(fifo.constData());
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray folder = dir + "/folder";
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    fixture(QStringLiteral("present"), "data");

    QTest::addRow("empty path") << QByteArray();
    QTest::addRow("missing file") << dir + "/missing";
    QTest::addRow("missing folder") << dir + "/missing/file";
    QTest::addRow("file used as a folder") << dir + "/present/file";
    QTest::addRow("folder") << folder;
    // A plain blocking open of a FIFO for reading waits until a writer comes, so this row would
    // hang a run that does not guard against it.
    QTest::addRow("FIFO without a writer") << fifo;
    QTest::addRow("character device") << QByteArray("/dev/null");
    // Reading address 0 of its own memory fails with EIO, for root as well.
    QTest::addRow("read error") << QByteArray("/proc/self/mem");
    // The 11 bytes are 8 for "/present", the zero and 2 for "/x". Cut at the zero, the path would
    // name the existing file, and the run would wrongly succeed.
    QTest::addRow("zero byte inside the path") << dir + QByteArray("/present\0/x", 11);
#endif
}

void TestMD5::unreadableFileFails()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs, devices, link loops");
#else
    QFETCH(QByteArray, path);

    TMD5 md5;
    TMD5Digest digest = untouchedPattern();
    md5.InputType = SourceFile;
    md5.InputFilePath = path;
    md5.OutputDigest = &digest;

    // Run on another thread, so that a run blocked on the FIFO fails the test instead of
    // hanging it; opening the write end lets such a run go on.
    QElapsedTimer timer;
    timer.start();
    auto run = std::async(std::launch::async, [&md5] { return md5.ComputeDigest(); });
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // With O_NONBLOCK this open returns at once even if nobody reads the FIFO, so the rescue
        // cannot hang too. Closing the descriptor then gives the reader an end of file.
        const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // QFAIL returns from the function, and the other thread still uses md5 and digest, so it
        // must finish first.
        run.wait();
        QFAIL("the run blocked");
    }
    QVERIFY(!run.get());
    QCOMPARE(digest, untouchedPattern());
    // A run of 5 to 10 seconds gets past the wait above but is still caught here.
    QVERIFY2(timer.elapsed() < 5000, "the run took too long to fail");
#endif
}

void TestMD5::invalidMemoryInputFails_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("withArray");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("withOutput");

    QTest::addRow("negative length") << int(SourceByteArray) << true << -1 << true;
    // INT_MIN has no positive counterpart in an int, so a check that negates the length would
    // overflow.
    QTest::addRow("most negative length") << int(SourceByteArray) << true << INT_MIN << true;
    QTest::addRow("no array, positive length") << int(SourceByteArray) << false << 10 << true;
    QTest::addRow("no output digest") << int(SourceByteArray) << true << 3 << false;
    // Array, length and output are valid in this row, which leaves the type as the only reason to
    // fail.
    QTest::addRow("unknown input type") << 7 << true << 3 << true;
}

void TestMD5::invalidMemoryInputFails()
{
    QFETCH(int, source);
    QFETCH(bool, withArray);
    QFETCH(int, length);
    QFETCH(bool, withOutput);

    const QByteArray bytes("abcdefghij");
    TMD5 md5;
    TMD5Digest digest = untouchedPattern();
    md5.InputType = TSourceType(source);
    md5.InputArray = withArray ? reinterpret_cast<const quint8 *>(bytes.constData()) : nullptr;
    md5.InputLength = length;
    md5.OutputDigest = withOutput ? &digest : nullptr;

    QVERIFY(!md5.ComputeDigest());
    QCOMPARE(digest, untouchedPattern());
}

// Other tests set only the fields they need and rely on these defaults for the rest.
void TestMD5::freshComponentIsZero()
{
    const TMD5 md5;
    QCOMPARE(md5.InputType, SourceFile);
    QVERIFY(md5.InputFilePath.isEmpty());
    QCOMPARE(md5.InputArray, nullptr);
    QVERIFY(md5.InputString.isEmpty());
    QCOMPARE(md5.OutputDigest, nullptr);
    QCOMPARE(md5.InputLength, 0);
    QCOMPARE(md5.parent(), nullptr);
}

// Uses one component for a file, a string, a failing file and the first file twice more, so state
// carried over from any run would change a later digest. The 70000 bytes exceed one read of 64 KiB
// by 4464.
void TestMD5::runsAreIndependent()
{
    if (!m_md5sumInstalled)
        QSKIP("md5sum, the reference digest, is not installed");
    const QString path = fixture(QStringLiteral("twice"), randomBytes(70000, 10));
    QVERIFY(!path.isEmpty());
    const QByteArray expected = md5sum(path);
    QCOMPARE(expected.size(), 32);

    TMD5 md5;
    QCOMPARE(fileDigest(md5, path), expected);

    TMD5Digest digest{};
    md5.InputType = SourceString;
    md5.InputString = "abc";
    // Set anew because fileDigest() left the pointer on its own local variable, which is gone by
    // now.
    md5.OutputDigest = &digest;
    QVERIFY(md5.ComputeDigest());
    QCOMPARE(lowerHex(digest), QByteArray("900150983cd24fb0d6963f7d28e17f72"));

    // Nor does a failed run.
    QCOMPARE(fileDigest(md5, QStringLiteral("/proc/self/mem")), QByteArray("failed"));

    // The first repeat follows a failure and the second a success, so both kinds of leftover would
    // show.
    QCOMPARE(fileDigest(md5, path), expected);
    QCOMPARE(fileDigest(md5, path), expected);
}

void TestMD5::ownerDeletesComponent()
{
    auto *owner = new QObject;
    // QPointer turns null when its object is destroyed, so it can be asked after the delete
    // without touching freed memory.
    QPointer<TMD5> md5 = new TMD5(owner);
    QCOMPARE(md5->parent(), owner);
    delete owner;
    QVERIFY(md5.isNull());
}

void TestMD5::streamTakesAnyPieces_data()
{
    QTest::addColumn<qsizetype>("piece");
    // Pieces that end inside, at and past a block, and one that is the whole input.
    for (const qsizetype piece : {1, 55, 63, 64, 65, 4097, 20000})
        QTest::addRow("pieces of %lld bytes", qlonglong(piece)) << piece;
}

// The digest of bytes handed in pieces is that of the bytes, however they are cut, and a stream
// made anew after final() starts from nothing.
void TestMD5::streamTakesAnyPieces()
{
    QFETCH(qsizetype, piece);
    if (!m_md5sumInstalled)
        QSKIP("md5sum, the reference digest, is not installed");

    const QByteArray bytes = randomBytes(20000, 11);
    const QByteArray expected = md5sum(fixture(QStringLiteral("pieces"), bytes));
    // Also catches a fixture that could not be written, since the tool then has nothing to digest.
    QVERIFY(!expected.isEmpty());
    // The stream is first used and finished on unrelated bytes, so anything that init() fails to
    // clear would spoil the digest below.
    MD5Stream stream;
    stream.update(QByteArrayView("left over from before"));
    (void)stream.final();
    stream.init();
    // The last piece is cut to what is left, as sliced() must stay inside the view. Pieces of 4097
    // give four full ones, 16388 bytes, and a last one of 3612.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        stream.update(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    QCOMPARE(lowerHex(stream.final()), expected);
    QCOMPARE(lowerHex(MD5Stream::of(bytes)), expected);
    for (const RfcMessage &entry : rfc1321Suite())
        QCOMPARE(lowerHex(MD5Stream::of(entry.message)), entry.digest);
}

// Creates a QCoreApplication, which is enough as no test needs a window. The include below brings
// in the moc output that a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestMD5)
#include "tst_md5.moc"
