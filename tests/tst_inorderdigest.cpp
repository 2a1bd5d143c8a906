/*
 * Checks how a batch of files is divided into runs for threads, and how digestInOrder reports the
 * results of such a batch. The run test is pure arithmetic on fileRuns; the others write small
 * files, pass their paths to digestInOrder and record what the callback receives. Fingerprints are
 * compared with ReferenceFingerprint, computed apart from the pass. The last test lowers the
 * address-space limit, so it does its work in a child process and hands the outcome back as bytes.
 */
#include "digest/InOrderDigest.h"
#include "support/ReferenceFingerprint.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <stdexcept>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace {

// Threads that hand their results to a caller that looks up often while it waits.
DigestOptions waitingOptions(int threads)
{
    DigestOptions options;
    options.threads = threads;
    options.waiting = [] {};
    options.interval = 10;
    return options;
}

} // namespace

class TestInOrderDigest : public QObject
{
    Q_OBJECT

private slots:
    void runsFillLanesAndKeepThreadsBusy_data();
    void runsFillLanesAndKeepThreadsBusy();
    void resultsComeInOrderOnTheCallingThread_data();
    void resultsComeInOrderOnTheCallingThread();
    void callbackExceptionStopsAndIsThrownOn();
    void threadsThatCannotStartLeaveTheWorkToOthers();

private:
    // Shared by the tests of this class, so makeFiles writes the same names again. That does no
    // harm: an index decides both content and existence, and a missing index is never written by a
    // later call.
    QTemporaryDir m_dir;
    std::vector<QByteArray> makeFiles(int count);
};

std::vector<QByteArray> TestInOrderDigest::makeFiles(int count)
{
    std::vector<QByteArray> paths;
    for (int i = 0; i < count; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("f%1").arg(i));
        // Indexes 3, 10, 17 and so on get a path but no file, so even the five-file case contains
        // one failure.
        if (i % 7 == 3) {
            paths.push_back(QFile::encodeName(path)); // missing
            continue;
        }
        // Sizes start at 0 for the first file, grow by 997 and wrap below 150000: index 150 gives
        // 149550 bytes, index 151 gives 547. Neighbouring files thus differ in length and in
        // letter.
        paths.push_back(writeFile(path, QByteArray(i * 997 % 150000, char('a' + i % 26))));
    }
    return paths;
}

void TestInOrderDigest::runsFillLanesAndKeepThreadsBusy_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("width");
    for (const int width : {1, 8, 16}) {
        for (const int threads : {1, 2, 4, 15, 64}) {
            for (const qsizetype count : {1, 2, 5, 20, 47, 1000, 10000, 100000})
                QTest::addRow("%lld files, %d threads, %d lanes a register", qlonglong(count),
                              threads, width)
                    << count << threads << width;
        }
    }
}

// Every thread started gets a run; a run fills a register where the files allow it, yet threads
// are not left idle for it; and many files make runs enough to balance, never one per file.
void TestInOrderDigest::runsFillLanesAndKeepThreadsBusy()
{
    QFETCH(qsizetype, count);
    QFETCH(int, threads);
    QFETCH(int, width);

    const FileRuns runs = fileRuns(count, threads, width);
    // Rounds up, so a short last run counts: 47 files in runs of 16 make (47 + 15) / 16 = 3 runs.
    const qsizetype runCount = (count + runs.length - 1) / runs.length;
    QVERIFY(runs.threads >= 1 && runs.threads <= threads);
    QVERIFY(runs.length >= 1);
    QVERIFY2(runCount >= runs.threads, "a thread without a run");
    if (threads == 1) {
        QCOMPARE(runs.length, count); // one pass, as before there were threads
        return;
    }
    // Asks for a full register only where each thread's share reaches one. With 47 files, 4
    // threads and 16 lanes the share is 11, so runs of 11 are enough; 20 files on 15 threads need
    // only runs of 1.
    const qsizetype fairShare = std::max<qsizetype>(count / threads, 1);
    QVERIFY2(runs.length >= std::min<qsizetype>(width, fairShare),
             qPrintable(QStringLiteral("runs of %1 files").arg(runs.length)));
    if (count >= qsizetype(threads) * width)
        QCOMPARE(runs.threads, threads); // files for every thread's register
    if (count >= 4 * qsizetype(threads) * width) {
        // Three runs per thread are the least accepted, for instance 12 runs on 4 threads.
        QVERIFY(runCount >= 4 * qsizetype(threads) - threads); // enough to balance
        QVERIFY(runs.length % width == 0 || runs.length == 1024);
    }
}

void TestInOrderDigest::resultsComeInOrderOnTheCallingThread_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("threads");
    QTest::addRow("one file, 4 threads") << 1 << 4;
    QTest::addRow("5 files, 4 threads") << 5 << 4;
    QTest::addRow("300 files, 1 thread") << 300 << 1;
    QTest::addRow("300 files, 3 threads") << 300 << 3;
    QTest::addRow("300 files, 16 threads") << 300 << 16;
}

void TestInOrderDigest::resultsComeInOrderOnTheCallingThread()
{
    QFETCH(int, files);
    QFETCH(int, threads);
    QVERIFY(m_dir.isValid());
    const std::vector<QByteArray> paths = makeFiles(files);

    QList<qsizetype> order;
    QByteArrayList results;
    bool onCaller = true;
    QThread *const caller = QThread::currentThread();
    digestInOrder(
        paths,
        [&](qsizetype i, const FileDigest &result) {
            // Gathered in a flag and checked after the pass, because a QVERIFY in here would
            // return only from the lambda, not from the test.
            onCaller = onCaller && QThread::currentThread() == caller;
            order << i;
            results << (result.ok() ? FingerprintText(result.digest) : QByteArray());
        },
        waitingOptions(threads));

    QVERIFY(onCaller);
    // The count comes first: the loop below indexes both lists up to files.
    QCOMPARE(order.size(), files);
    for (int i = 0; i < files; ++i) {
        QCOMPARE(order.at(i), qsizetype(i));
        // A file that cannot be read is an empty entry on both sides, so failures keep their place
        // in the order too.
        QCOMPARE(results.at(i), ReferenceFingerprint(paths[size_t(i)]).value_or(QByteArray()));
    }
}

// The calling thread's own exception stops the workers and comes back out, with nothing left
// running; the next call is whole.
void TestInOrderDigest::callbackExceptionStopsAndIsThrownOn()
{
    QVERIFY(m_dir.isValid());
    const std::vector<QByteArray> paths = makeFiles(200);
    qsizetype calls = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, digestInOrder(
                                                     paths,
                                                     [&](qsizetype i, const FileDigest &) {
                                                         ++calls;
                                                         if (i == 50)
                                                             throw std::runtime_error("stop");
                                                     },
                                                     waitingOptions(4)));
    // The counter goes up before the throw, so indexes 0 to 50 make 51 calls; a further call after
    // the exception would show here.
    QCOMPARE(calls, 51);
    qsizetype again = 0;
    digestInOrder(
        paths, [&](qsizetype, const FileDigest &) { ++again; }, waitingOptions(4));
    QCOMPARE(again, qsizetype(paths.size()));
}

// Without room for a thread's stack, the files are still all digested, in order.
void TestInOrderDigest::threadsThatCannotStartLeaveTheWorkToOthers()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: the address-space limit (RLIMIT_AS) in a forked child");
#else
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves address space that a limit on it would break");
#endif
    QVERIFY(m_dir.isValid());
    const std::vector<QByteArray> paths = makeFiles(100);
    // Worked out in the parent, before any limit exists, so the reference itself cannot run short
    // of memory.
    QByteArrayList expected;
    for (const QByteArray &path : paths)
        expected << ReferenceFingerprint(path).value_or(QByteArray());

    // The child keeps the lowered limit to itself; set in this process, it would hamper the tests
    // that follow.
    const QByteArray outcome = inChildProcess([&] {
        // Room for the pass's buffers, none for a thread's stack.
        QFile status(QStringLiteral("/proc/self/status"));
        // Stays 0 where /proc/self/status cannot be read or has no VmSize line, and the check
        // below then gives up.
        qint64 sizeKiB = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    sizeKiB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
        }
        rlimit stack{};
        ::getrlimit(RLIMIT_STACK, &stack);
        // The method needs a finite stack limit of at least 4 MiB: half of it must hold the
        // buffers and still be too little for a whole stack.
        if (sizeKiB == 0 || stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur < (4u << 20))
            return QByteArray("<cannot set up>");
        // Present size plus half a stack. With a limit of 8 MiB, 4 MiB remain, too few for a
        // thread that asks for 8 MiB.
        const rlim_t room = rlim_t(sizeKiB) * 1024 + stack.rlim_cur / 2;
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return QByteArray("<cannot set up>");
        QByteArrayList results;
        digestInOrder(
            paths,
            [&](qsizetype, const FileDigest &result) {
                results << (result.ok() ? FingerprintText(result.digest) : QByteArray());
            },
            waitingOptions(8));
        return results.join(',');
    });
    // The skip is decided here since the child can report only through the bytes it returns.
    if (outcome == "<cannot set up>")
        QSKIP("the stack size limit leaves no room to tell a stack from the pass's buffers");
    QCOMPARE(outcome, expected.join(','));
#endif
}

// Runs on QCoreApplication, so no display is needed. The moc include after it belongs to a
// Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestInOrderDigest)
#include "tst_inorderdigest.moc"
