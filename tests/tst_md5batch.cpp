#include "digest/MD5Batch.h"
#include "support/FaultyFileSystem.h"
#include "support/Md5Oracles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Engine = MD5Batch::Engine;

// What one position of a test's file set holds.
enum class Kind {
    File,      // a regular file of size bytes
    Missing,   // no such file
    UnderFile, // a path that goes on below a regular file
    Folder,
    Fifo,     // with no writer
    Device,   // /dev/null
    ZeroByte, // a path with a zero byte inside
    EmptyPath,
    LinkLoop,  // a symbolic link to itself
    ReadError, // /proc/self/mem: opens, but reading address 0 fails with EIO
};

struct Entry
{
    Kind kind = Kind::File;
    qsizetype size = 0;
};

} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(MD5Batch::Engine)

namespace {

using Kernel = MD5Batch::Kernel;

const struct
{
    const char *name;
    Engine engine;
    Kernel kernel;
    int lanes;
} Engines[] = {
    {"scalar", Engine::Scalar, Kernel::Scalar, 1},
    {"AVX2, 16 lanes", Engine::Lanes16, Kernel::Avx2, 16},
    {"AVX2, 24 lanes", Engine::Lanes24, Kernel::Avx2, 24},
    {"AVX-512, 32 lanes", Engine::Lanes32, Kernel::Avx512, 32},
    {"AVX-512, 48 lanes", Engine::Lanes48, Kernel::Avx512, 48},
};

// What the processor says of itself, asked apart from the pass's own detection.
bool processorRuns(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return true;
    case Kernel::Avx2:
#ifdef QUORVID_SIMD
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    case Kernel::Avx512:
#ifdef QUORVID_AVX512
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
        return false;
#endif
    }
    return false;
}

// A row for a kernel that this machine (or build) cannot run would only test the scalar pass
// again: it is skipped, and says which kernel went untested. Empty where the engine runs.
QString whyUntested(Engine engine)
{
    for (const auto &row : Engines) {
        if (row.engine == engine && !processorRuns(row.kernel))
            return QStringLiteral("%1 kernel: not available on this processor, system or build")
                .arg(QLatin1StringView(MD5Batch::kernelName(row.kernel)));
    }
    return {};
}

QList<Entry> files(const QList<qsizetype> &sizes)
{
    QList<Entry> entries;
    for (const qsizetype size : sizes)
        entries << Entry{Kind::File, size};
    return entries;
}

Entry special(Kind kind)
{
    return Entry{kind, 0};
}

// Sizes spread over [0, limit), the same on every run.
QList<qsizetype> spreadSizes(int count, qsizetype limit, quint32 seed)
{
    QRandomGenerator generator(seed);
    QList<qsizetype> sizes;
    for (int i = 0; i < count; ++i)
        sizes << qsizetype(generator.bounded(qint64(limit)));
    return sizes;
}

// Deterministic bytes: a xorshift generator, seeded per file.
QByteArray content(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (char &byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = char(x >> 24);
    }
    return bytes;
}

QByteArray failureText(FileDigest::Fault fault, int systemError)
{
    static const char *const names[] = {"none", "missing", "not regular", "unreadable"};
    return QByteArray(names[int(fault)]) + " (errno " + QByteArray::number(systemError) + ')';
}

// A result as one comparable line: the digest, or the failure and its errno.
QByteArray describe(const FileDigest &result)
{
    return result.ok() ? lowerHex(result.digest) : failureText(result.fault, result.systemError);
}

bool isFifo(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// What the pass did, callback by callback.
struct Outcome
{
    QList<qsizetype> asked;     // pathOf's arguments, in call order
    QList<qsizetype> delivered; // done's indexes, in call order
    QByteArrayList results;     // done's results, described, in call order
    bool blocked = false;
};

// Runs the pass on another thread, so that a pass blocked on a FIFO fails the test instead of
// hanging it; opening the FIFOs' write ends lets such a pass go on.
Outcome runPass(MD5Batch &batch, const QByteArrayList &paths)
{
    Outcome outcome;
    auto pass = std::async(std::launch::async, [&] {
        batch.digestFiles(
            paths.size(),
            [&](qsizetype i) {
                outcome.asked << i;
                return i >= 0 && i < paths.size() ? paths.at(i) : QByteArray();
            },
            [&](qsizetype i, const FileDigest &result) {
                outcome.delivered << i;
                outcome.results << describe(result);
            });
    });
    if (pass.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        outcome.blocked = true;
        for (const QByteArray &path : paths) {
            if (!isFifo(path))
                continue;
            const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    }
    pass.get();
    return outcome;
}

QList<qsizetype> upTo(qsizetype count)
{
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < count; ++i)
        indexes << i;
    return indexes;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The files of one test in a folder of their own, and what each should give.
class Fixture
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QByteArray folder() const
    {
        return QFile::encodeName(QFileInfo(m_dir.path()).canonicalFilePath());
    }

    // Writes the entries' files; returns their paths, or nothing when one could not be made.
    QByteArrayList make(const QList<Entry> &entries)
    {
        m_entries = entries;
        m_paths.clear();
        const QByteArray dir = folder();
        const QByteArray subfolder = dir + "/folder";
        const QByteArray fifo = dir + "/fifo";
        const QByteArray loop = dir + "/loop";
        if (!writeFile(dir + "/plain", "plain") || ::mkdir(subfolder.constData(), 0700) != 0 ||
            ::mkfifo(fifo.constData(), 0600) != 0 || ::symlink("loop", loop.constData()) != 0)
            return {};
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QByteArray name = dir + "/file" + QByteArray::number(i);
            switch (entries.at(i).kind) {
            case Kind::File:
                if (!writeFile(name, content(entries.at(i).size, quint32(i))))
                    return {};
                m_paths << name;
                break;
            case Kind::Missing:
                m_paths << name;
                break;
            case Kind::UnderFile:
                m_paths << dir + "/plain/file";
                break;
            case Kind::Folder:
                m_paths << dir + "/folder";
                break;
            case Kind::Fifo:
                m_paths << dir + "/fifo";
                break;
            case Kind::Device:
                m_paths << "/dev/null";
                break;
            case Kind::ZeroByte:
                m_paths << dir + QByteArray("/plain\0/x", 9);
                break;
            case Kind::EmptyPath:
                m_paths << QByteArray();
                break;
            case Kind::LinkLoop:
                m_paths << dir + "/loop";
                break;
            case Kind::ReadError:
                m_paths << "/proc/self/mem";
                break;
            }
        }
        return m_paths;
    }

    // The expected results, described: md5sum's digests for the regular files as they are now.
    // Empty when md5sum failed.
    QByteArrayList expected() const
    {
        QStringList regular;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).kind == Kind::File)
                regular << QFile::decodeName(m_paths.at(i));
        }
        const QByteArrayList sums = md5sumDigests(regular);
        if (sums.size() != regular.size())
            return {};

        QByteArrayList expected;
        qsizetype nextSum = 0;
        for (const Entry &entry : m_entries) {
            switch (entry.kind) {
            case Kind::File:
                expected << sums.at(nextSum++);
                break;
            case Kind::Missing:
            case Kind::ZeroByte:
            case Kind::EmptyPath:
                expected << failureText(FileDigest::Fault::Missing, ENOENT);
                break;
            case Kind::UnderFile:
                expected << failureText(FileDigest::Fault::Missing, ENOTDIR);
                break;
            case Kind::Folder:
            case Kind::Fifo:
            case Kind::Device:
                expected << failureText(FileDigest::Fault::NotRegular, 0);
                break;
            case Kind::LinkLoop:
                expected << failureText(FileDigest::Fault::Unreadable, ELOOP);
                break;
            case Kind::ReadError:
                expected << failureText(FileDigest::Fault::Unreadable, EIO);
                break;
            }
        }
        return expected;
    }

private:
    static bool writeFile(const QByteArray &path, const QByteArray &bytes)
    {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    QTemporaryDir m_dir;
    QList<Entry> m_entries;
    QByteArrayList m_paths;
};

// Whether the fd reads a file whose path starts with prefix.
bool readsFrom(int fd, const QByteArray &prefix)
{
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 && QByteArray(target, qsizetype(n)).startsWith(prefix);
}

} // namespace

class TestMD5Batch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void enginesAreWhatTheyClaim();
    void rfcSuite_data();
    void rfcSuite();
    void matchesMd5sum_data();
    void matchesMd5sum();
    void readFaults_data();
    void readFaults();
    void deliversEachPrefixAtOnce_data();
    void deliversEachPrefixAtOnce();
    void throwingCallbackClosesFiles_data();
    void throwingCallbackClosesFiles();
    void memoryStaysBounded_data();
    void memoryStaysBounded();

private:
    static void addEngineColumn();
};

void TestMD5Batch::initTestCase()
{
    if (!md5sumInstalled())
        QSKIP("md5sum, the reference digest, is not installed");
}

void TestMD5Batch::addEngineColumn()
{
    QTest::addColumn<MD5Batch::Engine>("engine");
}

// The rows that name vector lanes must run them wherever the processor can, or the tables below
// would test the scalar transform only; the automatic choice is the widest kernel there is.
void TestMD5Batch::enginesAreWhatTheyClaim()
{
    QStringList untested;
    for (const auto &row : Engines) {
        const bool runs = processorRuns(row.kernel);
        const MD5Batch batch(row.engine);
        QCOMPARE(MD5Batch::kernelAvailable(row.kernel), runs);
        QCOMPARE(batch.kernel(), runs ? row.kernel : Kernel::Scalar);
        QCOMPARE(batch.usesVectorLanes(), runs && row.kernel != Kernel::Scalar);
        QCOMPARE(batch.laneCount(), runs ? row.lanes : 1);
        if (!runs)
            untested << QLatin1StringView(MD5Batch::kernelName(row.kernel));
    }
    const Kernel widest = processorRuns(Kernel::Avx512) ? Kernel::Avx512
                          : processorRuns(Kernel::Avx2) ? Kernel::Avx2
                                                        : Kernel::Scalar;
    if (!qEnvironmentVariableIsSet("QUORVID_KERNEL"))
        QCOMPARE(MD5Batch(Engine::Automatic).kernel(), widest);
    if (!untested.isEmpty()) {
        untested.removeDuplicates();
        qWarning("kernels this machine cannot run, so untested here: %s",
                 qPrintable(untested.join(QStringLiteral(", "))));
    }
}

void TestMD5Batch::rfcSuite_data()
{
    addEngineColumn();
    for (const auto &engine : Engines)
        QTest::addRow("%s", engine.name) << engine.engine;
}

// RFC 1321's test suite, each message a file, all in one pass.
void TestMD5Batch::rfcSuite()
{
    QFETCH(MD5Batch::Engine, engine);
    if (const QString why = whyUntested(engine); !why.isEmpty())
        QSKIP(qPrintable(why));

    QByteArrayList messages, expected;
    for (const RfcMessage &entry : rfc1321Suite()) {
        messages << entry.message;
        expected << entry.digest;
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArrayList paths;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QString path = dir.filePath(QString::number(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) &&
                file.write(messages.at(i)) == messages.at(i).size());
        paths << QFile::encodeName(path);
    }

    MD5Batch batch(engine);
    const Outcome outcome = runPass(batch, paths);
    QCOMPARE(outcome.results, expected);
}

void TestMD5Batch::matchesMd5sum_data()
{
    addEngineColumn();
    QTest::addColumn<QList<Entry>>("entries");

    QList<qsizetype> everyLength;
    for (qsizetype size = 0; size <= 300; ++size)
        everyLength << size;

    // Both sides of block ends, of the 56-byte padding limit and of the 64 KiB read.
    QList<qsizetype> boundaries;
    for (const qsizetype blocks :
         {1, 2, 3, 8, 63, 64, 65, 1023, 1024, 1025, 2047, 2048, 2049, 3072, 3125}) {
        for (const qsizetype delta : {-9, -8, -1, 0, 1})
            boundaries << 64 * blocks + delta;
    }

    QList<Entry> largeAmongSmall = files(spreadSizes(100, 4000, 1));
    largeAmongSmall.insert(2, Entry{Kind::File, 5 * 1000 * 1000});
    largeAmongSmall.insert(60, Entry{Kind::File, 3 * 65536 + 5});

    QList<Entry> failures = files(spreadSizes(30, 140000, 2));
    const Kind kinds[] = {Kind::Missing,   Kind::UnderFile, Kind::Folder,
                          Kind::Fifo,      Kind::Device,    Kind::ZeroByte,
                          Kind::EmptyPath, Kind::LinkLoop,  Kind::ReadError};
    for (qsizetype i = 0; i < qsizetype(std::size(kinds)); ++i)
        failures.insert(3 * i + 1, special(kinds[i]));
    failures.prepend(special(Kind::Missing));
    failures.append(special(Kind::Fifo));

    QList<Entry> failuresOnly;
    for (const Kind kind : kinds)
        failuresOnly << special(kind);

    const struct
    {
        const char *name;
        QList<Entry> entries;
    } sets[] = {
        {"every length to 300 bytes", files(everyLength)},
        {"block and read boundaries to 200,000 bytes", files(boundaries)},
        {"5 MB among 100 small files", largeAmongSmall},
        {"100 mixed files", files(spreadSizes(100, 140000, 3))},
        {"one file", files({100000})},
        {"three files", files({0, 65536, 119})},
        {"failures among files", failures},
        {"failures only", failuresOnly},
    };
    for (const auto &set : sets) {
        for (const auto &engine : Engines)
            QTest::addRow("%s, %s", set.name, engine.name) << engine.engine << set.entries;
    }
}

// Every file's result in its place, once, in order; failures leave their neighbours alone.
void TestMD5Batch::matchesMd5sum()
{
    QFETCH(MD5Batch::Engine, engine);
    if (const QString why = whyUntested(engine); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(QList<Entry>, entries);

    Fixture fixture;
    QVERIFY(fixture.isValid());
    const QByteArrayList paths = fixture.make(entries);
    QCOMPARE(paths.size(), entries.size());
    const QByteArrayList expected = fixture.expected();
    QCOMPARE(expected.size(), entries.size());

    MD5Batch batch(engine);
    const Outcome outcome = runPass(batch, paths);
    QVERIFY2(!outcome.blocked, "the pass blocked");
    QCOMPARE(outcome.asked, upTo(entries.size()));
    QCOMPARE(outcome.delivered, upTo(entries.size()));
    QCOMPARE(outcome.results, expected);
}

enum class ReadFault { ShortAndInterrupted, Error, Growth };
Q_DECLARE_METATYPE(ReadFault)

void TestMD5Batch::readFaults_data()
{
    addEngineColumn();
    QTest::addColumn<ReadFault>("fault");
    QTest::addColumn<qsizetype>("victimSize");
    QTest::addColumn<int>("failingRead");

    const struct
    {
        const char *name;
        ReadFault fault;
        qsizetype victimSize;
        int failingRead;
    } faults[] = {
        {"reads of at most 1000 bytes, every other one interrupted", ReadFault::ShortAndInterrupted,
         300000, 0},
        {"error at the first read", ReadFault::Error, 300000, 1},
        {"error at the third read", ReadFault::Error, 300000, 3},
        {"error at the read that would find the end", ReadFault::Error, 1000, 2},
        {"file grows after it was opened", ReadFault::Growth, 300000, 0},
    };
    for (const auto &fault : faults) {
        for (const auto &engine : Engines)
            QTest::addRow("%s, %s", fault.name, engine.name)
                << engine.engine << fault.fault << fault.victimSize << fault.failingRead;
    }
}

// Short and interrupted reads do not end a file early, a failed read fails its file only (never
// a digest of part of it), and a file is read to its real end, not to the size it had.
void TestMD5Batch::readFaults()
{
    QFETCH(MD5Batch::Engine, engine);
    if (const QString why = whyUntested(engine); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(ReadFault, fault);
    QFETCH(qsizetype, victimSize);
    QFETCH(int, failingRead);

    constexpr qsizetype Victim = 17;
    QList<Entry> entries = files(spreadSizes(40, 200000, 4));
    entries[Victim].size = victimSize;
    Fixture fixture;
    QVERIFY(fixture.isValid());
    const QByteArrayList paths = fixture.make(entries);
    QCOMPARE(paths.size(), entries.size());
    const QByteArray folder = fixture.folder();
    const QByteArray victim = paths.at(Victim);

    int calls = 0;
    int victimReads = 0;
    FaultyFileSystem fs;
    fs.setReadHook([&](int fd, char *buffer, qint64 size) -> std::optional<qint64> {
        switch (fault) {
        case ReadFault::ShortAndInterrupted:
            if (!readsFrom(fd, folder))
                break;
            if (++calls % 2 == 1)
                return -EINTR;
            return fs.real().read(fd, buffer, std::min<qint64>(size, 1000));
        case ReadFault::Error:
            if (readsFrom(fd, victim) && ++victimReads == failingRead)
                return -EIO;
            break;
        case ReadFault::Growth:
            if (readsFrom(fd, victim) && ++victimReads == 1) {
                const QByteArray more = content(100001, 99);
                const int writer = ::open(victim.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (writer < 0 ||
                    ::write(writer, more.constData(), size_t(more.size())) != ssize_t(more.size()))
                    ::abort();
                ::close(writer);
            }
            break;
        }
        return std::nullopt;
    });
    MD5Batch batch(engine, fs);
    const Outcome outcome = runPass(batch, paths);
    QCOMPARE(fs.openDescriptors(), 0);

    QByteArrayList expected = fixture.expected();
    QCOMPARE(expected.size(), entries.size());
    if (fault == ReadFault::Error) {
        QCOMPARE(victimReads, failingRead);
        expected[Victim] = failureText(FileDigest::Fault::Unreadable, EIO);
    } else if (fault == ReadFault::Growth) {
        QCOMPARE(QFileInfo(QFile::decodeName(victim)).size(), victimSize + 100001);
    } else {
        QVERIFY(calls > 2 * 40);
    }
    QCOMPARE(outcome.delivered, upTo(entries.size()));
    QCOMPARE(outcome.results, expected);
}

void TestMD5Batch::deliversEachPrefixAtOnce_data()
{
    addEngineColumn();
    for (const auto &engine : Engines)
        QTest::addRow("%s", engine.name) << engine.engine;
}

// A caller shows results as they come: a result does not wait for the whole batch, only for
// the files before it. With files of one size, lanes finish together, so by the time file i is
// delivered the pass has asked for at most two lanes' worth of files beyond it.
void TestMD5Batch::deliversEachPrefixAtOnce()
{
    QFETCH(MD5Batch::Engine, engine);
    if (const QString why = whyUntested(engine); !why.isEmpty())
        QSKIP(qPrintable(why));

    Fixture fixture;
    QVERIFY(fixture.isValid());
    const QByteArrayList paths = fixture.make(files(QList<qsizetype>(100, 1000)));
    QCOMPARE(paths.size(), 100);

    MD5Batch batch(engine);
    qsizetype asked = -1;
    QList<qsizetype> askedAtDelivery;
    batch.digestFiles(
        paths.size(),
        [&](qsizetype i) {
            asked = std::max(asked, i);
            return paths.at(i);
        },
        [&](qsizetype, const FileDigest &) { askedAtDelivery << asked; });

    QCOMPARE(askedAtDelivery.size(), paths.size());
    for (qsizetype i = 0; i < askedAtDelivery.size(); ++i) {
        if (askedAtDelivery.at(i) > i + 2 * batch.laneCount())
            QFAIL(
                qPrintable(QStringLiteral("file %1 was delivered only after file %2 was asked for")
                               .arg(i)
                               .arg(askedAtDelivery.at(i))));
    }
}

void TestMD5Batch::throwingCallbackClosesFiles_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("inPathOf");
    for (const auto &engine : Engines) {
        QTest::addRow("done throws, %s", engine.name) << engine.engine << false;
        QTest::addRow("pathOf throws, %s", engine.name) << engine.engine << true;
    }
}

// A callback that throws stops the pass with every file closed, and the next pass is whole.
void TestMD5Batch::throwingCallbackClosesFiles()
{
    QFETCH(MD5Batch::Engine, engine);
    if (const QString why = whyUntested(engine); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(bool, inPathOf);

    Fixture fixture;
    QVERIFY(fixture.isValid());
    const QList<Entry> entries = files(spreadSizes(60, 150000, 5));
    const QByteArrayList paths = fixture.make(entries);
    QCOMPARE(paths.size(), entries.size());
    const QByteArrayList expected = fixture.expected();
    QCOMPARE(expected.size(), entries.size());

    MD5Batch batch(engine);
    const int descriptors = openDescriptors();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, batch.digestFiles(
                                                     paths.size(),
                                                     [&](qsizetype i) {
                                                         if (inPathOf && i == 30)
                                                             throw std::runtime_error("path");
                                                         return paths.at(i);
                                                     },
                                                     [&](qsizetype i, const FileDigest &) {
                                                         if (!inPathOf && i == 20)
                                                             throw std::runtime_error("done");
                                                     }));
    QCOMPARE(openDescriptors(), descriptors);

    const Outcome outcome = runPass(batch, paths);
    QCOMPARE(outcome.delivered, upTo(entries.size()));
    QCOMPARE(outcome.results, expected);
}

void TestMD5Batch::memoryStaysBounded_data()
{
    addEngineColumn();
    for (const auto &engine : Engines)
        QTest::addRow("%s", engine.name) << engine.engine;
}

// Large files pass through the lanes' buffers, never whole into memory.
void TestMD5Batch::memoryStaysBounded()
{
    QFETCH(MD5Batch::Engine, engine);
    if (const QString why = whyUntested(engine); !why.isEmpty())
        QSKIP(qPrintable(why));

    const auto peakKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return qint64(-1);
    };

    // Sparse files: large, yet quick to make, with their few data bytes at both ends.
    Fixture fixture;
    QVERIFY(fixture.isValid());
    const QList<Entry> entries = files({40 << 20, (40 << 20) + 1, 3});
    const QByteArrayList paths = fixture.make(entries);
    QCOMPARE(paths.size(), entries.size());
    for (qsizetype i = 0; i < 2; ++i) {
        QFile file(QFile::decodeName(paths.at(i)));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(0) && file.write("first") == 5 && file.resize(entries.at(i).size));
        QVERIFY(file.seek(entries.at(i).size - 4) && file.write("last") == 4);
    }
    const QByteArrayList expected = fixture.expected();
    QCOMPARE(expected.size(), entries.size());

    // Writing 5 sets the peak back to what the process holds now.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1 || !clearRefs.flush())
        QSKIP("the peak resident size cannot be reset here");
    clearRefs.close();
    const qint64 before = peakKiB();
    QVERIFY(before > 0);

    MD5Batch batch(engine);
    const Outcome outcome = runPass(batch, paths);
    QCOMPARE(outcome.results, expected);
    const qint64 growth = peakKiB() - before;
    QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(growth)));
}

QTEST_GUILESS_MAIN(TestMD5Batch)
#include "tst_md5batch.moc"
