// Times Generate and Verify of many files through the real main window (on whatever Qt platform
// runs it; bench/run runs it offscreen and under Xvfb with openbox) beside md5sum over the same
// files and md5sum -c of the list that md5sum wrote, in one run: run i of the window and run i of
// the peers form a pair, and the benchmark prints the median of the paired ratios. The peers get
// the names through xargs, in chunks that fit a command line. Exits non-zero when a fingerprint
// differs from md5sum's. Each run also verifies the same names with no file behind them, every
// row "NOK" with the status line's message, paired with the Verify of the files present. Each
// run times, too, a loop that merely reads the files on as many threads as Generate uses (one per
// processor the process may run on: run it under taskset for fewer), in the same 64 KiB reads,
// paired with Generate.
//
//   windowbench [files=10000] [bytes-per-file=16384] [runs=5] [folder=/tmp]

#include "app/MainDlg.h"
#include "app/ProgramValues.h"
#include "bench/Median.h"
#include "digest/InOrderDigest.h"
#include "digest/MD5Batch.h"
#include "fingerprints/Fingerprints.h"
#include "platform/ProcessorCount.h"
#include "grid/CellStore.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Seconds that a shell command takes in dir; it must succeed.
double timeShell(const QString &command, const QString &dir)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("windowbench: '%s' failed", qPrintable(command));
    return double(timer.nsecsElapsed()) / 1e9;
}

void writeRandomFile(const QString &path, qint64 size, QByteArray &chunk)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("windowbench: cannot create %s", qPrintable(path));
    for (qint64 left = size; left > 0;) {
        const qint64 n = std::min<qint64>(left, chunk.size());
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                                              chunk.size() / 4);
        if (file.write(chunk.constData(), n) != n)
            qFatal("windowbench: cannot write %s", qPrintable(path));
        left -= n;
    }
}

// Seconds to read every file whole on threads threads, each taking the next file, in the reads
// the batch pass makes; the bytes are only read.
double timeReading(const QList<QByteArray> &files, int threads)
{
    std::atomic<qsizetype> next{0};
    std::atomic<qint64> total{0};
    auto work = [&] {
        std::vector<char> buffer(64 * 1024);
        qint64 bytes = 0;
        for (qsizetype i; (i = next.fetch_add(1)) < files.size();) {
            const int fd = ::open(files.at(i).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                qFatal("windowbench: cannot open %s", files.at(i).constData());
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
                bytes += n;
            ::close(fd);
        }
        total += bytes;
    };
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work);
    for (auto &worker : workers)
        worker.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (total == 0 && !files.isEmpty())
        qFatal("windowbench: the read-only loop read nothing");
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int fileCount = args.value(1, QStringLiteral("10000")).toInt();
    const qint64 fileSize = args.value(2, QStringLiteral("16384")).toLongLong();
    const int runs = args.value(3, QStringLiteral("5")).toInt();
    const QString parent = args.value(4, QStringLiteral("/tmp"));

    QTemporaryDir dir(parent + QStringLiteral("/windowbench.XXXXXX"));
    if (!dir.isValid())
        qFatal("windowbench: cannot make a folder in %s", qPrintable(parent));
    QList<QByteArray> files;
    QList<QByteArray> missing; // the same names in a folder that does not exist
    QByteArray names;          // for xargs -0
    QByteArray chunk(int(std::min<qint64>(std::max<qint64>(fileSize, 4), 1 << 20)) & ~3, '\0');
    for (int i = 0; i < fileCount; ++i) {
        const QString name = QStringLiteral("file%1.bin").arg(i, 6, 10, QLatin1Char('0'));
        writeRandomFile(dir.filePath(name), fileSize, chunk);
        files << QFile::encodeName(dir.filePath(name));
        missing << QFile::encodeName(dir.filePath(QStringLiteral("gone/") + name));
        names += QFile::encodeName(name) + '\0';
    }
    QFile nameList(dir.filePath(QStringLiteral("names.0")));
    if (!nameList.open(QIODevice::WriteOnly) || nameList.write(names) != names.size())
        qFatal("windowbench: cannot write the list of names");
    nameList.close();
    const QString sumCommand = QStringLiteral("xargs -0 md5sum < names.0 > list.md5");
    const QString checkCommand = QStringLiteral("md5sum --quiet -c list.md5");
    timeShell(sumCommand, dir.path()); // the list for md5sum -c, and every file in the cache

    WindowFixture fixture; // the window over fakes, as the tests make it
    const std::unique_ptr<TMainDialog> made = fixture.makeWindow();
    TMainDialog &window = *made;
    FakeChooser &chooser = fixture.chooser;
    const RecordingErrorBox &errorBox = fixture.errorBox;
    // As a user has it: shown, with the grid's editor open.
    if (!showAsUsed(window))
        qFatal("windowbench: the window is not shown with the grid's editor open");
    auto trigger = [&window](const char *name) {
        window.findChild<QAction *>(QLatin1String(name))->trigger();
        QCoreApplication::processEvents(); // the grid's repaint belongs to the user's wait
    };

    QList<double> selectTimes, generateTimes, verifyTimes, sumTimes, checkTimes, missingTimes;
    QList<double> generateRatios, verifyRatios, missingRatios, readTimes, readRatios;
    const int threads = processorCount();
    int missingMarked = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        chooser.answer(missing);
        trigger("SelectFingerprints1");
        timer.start();
        trigger("VerifyFingerprints1");
        missingTimes << double(timer.nsecsElapsed()) / 1e9;
        for (int row = 1; row < window.Cells().RowCount(); ++row)
            missingMarked += window.Cells().Cells(StatusColumn, row) == "NOK";

        chooser.answer(files);
        timer.restart();
        trigger("SelectFingerprints1");
        selectTimes << double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        trigger("GenerateFingerprints1");
        generateTimes << double(timer.nsecsElapsed()) / 1e9;
        sumTimes << timeShell(sumCommand, dir.path());
        readTimes << timeReading(files, threads);
        readRatios << generateTimes.last() / readTimes.last();

        timer.restart();
        trigger("VerifyFingerprints1");
        verifyTimes << double(timer.nsecsElapsed()) / 1e9;
        checkTimes << timeShell(checkCommand, dir.path());

        generateRatios << generateTimes.last() / sumTimes.last();
        verifyRatios << verifyTimes.last() / checkTimes.last();
        missingRatios << missingTimes.last() / verifyTimes.last();
    }

    // Every fingerprint is md5sum's digest, and every row verified.
    QFile list(dir.filePath(QStringLiteral("list.md5")));
    if (!list.open(QIODevice::ReadOnly))
        qFatal("windowbench: cannot read md5sum's list");
    QHash<QByteArray, QByteArray> theirs;
    while (!list.atEnd()) {
        const QByteArray line = list.readLine().trimmed();
        theirs.insert(line.mid(34), line.left(32));
    }
    const CellStore &cells = window.Cells();
    int ok = 0, agree = 0;
    for (int row = 1; row < cells.RowCount(); ++row) {
        ok += cells.Cells(StatusColumn, row) == "OK";
        const QByteArray name = cells.Cells(FileNameColumn, row);
        const QByteArray hex = cells.Cells(FingerprintColumn, row).replace(':', "").toLower();
        agree += theirs.value(name.mid(name.lastIndexOf('/') + 1)) == hex;
    }
    if (ok != fileCount || agree != fileCount || !errorBox.shown.isEmpty() ||
        missingMarked != fileCount * runs ||
        window.StatusText() != QLatin1String("Attention bad fingerprints")) {
        std::fprintf(stderr,
                     "windowbench: %d of %d rows OK, %d agree with md5sum, %d of %d missing NOK\n",
                     ok, fileCount, agree, missingMarked, fileCount * runs);
        return 1;
    }

    const MD5Batch engine;
    std::printf("%d files of %lld bytes, %d paired runs, medians; batch pass: %s kernel, %d files "
                "at once, on %d threads\n",
                fileCount, (long long)fileSize, runs, MD5Batch::kernelName(engine.kernel()),
                engine.laneCount(), threads);
    std::printf("Select   %8.3f s\n", median(selectTimes));
    std::printf("Generate %8.3f s   md5sum (xargs)  %8.3f s   paired ratio %.3f\n",
                median(generateTimes), median(sumTimes), median(generateRatios));
    std::printf("Verify   %8.3f s   md5sum -c       %8.3f s   paired ratio %.3f\n",
                median(verifyTimes), median(checkTimes), median(verifyRatios));
    std::printf("Generate %8.3f s   reading only, %d threads %8.3f s   paired ratio %.3f\n",
                median(generateTimes), threads, median(readTimes), median(readRatios));
    std::printf("Verify, every file missing %8.3f s   beside Verify of the files present: paired "
                "ratio %.3f\n",
                median(missingTimes), median(missingRatios));
    return 0;
}
