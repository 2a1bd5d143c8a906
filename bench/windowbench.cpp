// Times Select and Generate of many files through the real main window (on whatever Qt platform
// runs it, normally offscreen), then Verify, beside md5sum over the same files and md5sum -c of
// a list of them, in one run. Prints the medians and the ratios.
//
//   windowbench [files=10000] [bytes-per-file=16384] [runs=5]

#include "app/MainDlg.h"
#include "app/ProgramValues.h"
#include "files/TextFile.h"
#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "support/FakeChooser.h"
#include "support/Fakes.h"
#include "winapi/Registry.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double timeProcess(const QString &program, const QStringList &arguments, const QString &dir)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int fileCount = args.value(1, QStringLiteral("10000")).toInt();
    const int fileSize = args.value(2, QStringLiteral("16384")).toInt();
    const int runs = args.value(3, QStringLiteral("5")).toInt();

    QTemporaryDir dir;
    QList<QByteArray> files;
    QStringList names;
    QByteArray content(fileSize, '\0');
    for (int i = 0; i < fileCount; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()),
                                              content.size() / 4);
        const QString name = QStringLiteral("file%1.bin").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        files << QFile::encodeName(file.fileName());
        names << name;
    }

    // The peers' inputs: every file on one command line, and a checksum list for md5sum -c.
    QProcess sum;
    sum.setWorkingDirectory(dir.path());
    sum.start(QStringLiteral("md5sum"), names);
    sum.waitForFinished(-1);
    QFile checkList(dir.filePath(QStringLiteral("list.md5")));
    if (!checkList.open(QIODevice::WriteOnly) || checkList.write(sum.readAllStandardOutput()) <= 0)
        qFatal("cannot write the md5sum list");
    checkList.close();

    QTemporaryDir config;
    FakeChooser chooser;
    RecordingErrorBox errorBox;
    CountingBeeper beeper;
    RecordingShell shell;
    PosixFileSystem fileSystem;
    FileRegistry registry(config.filePath(QStringLiteral("Quorvid.reg")), fileSystem,
                          [] { return false; });
    ProgramValues values;
    TMainDialog window(values, {chooser, errorBox, beeper, shell, registry, fileSystem,
                                QFile::encodeName(config.path()) + '/'});
    window.show();
    QCoreApplication::processEvents();

    QList<double> generateTimes, verifyTimes, sumTimes, checkTimes;
    for (int run = 0; run < runs; ++run) {
        chooser.answer(files);
        QElapsedTimer timer;
        timer.start();
        window.findChild<QAction *>(QStringLiteral("SelectFingerprints1"))->trigger();
        window.findChild<QAction *>(QStringLiteral("GenerateFingerprints1"))->trigger();
        QCoreApplication::processEvents(); // the grid's repaint belongs to the user's wait
        generateTimes << timer.nsecsElapsed() / 1e9;

        timer.restart();
        window.findChild<QAction *>(QStringLiteral("VerifyFingerprints1"))->trigger();
        QCoreApplication::processEvents();
        verifyTimes << timer.nsecsElapsed() / 1e9;

        sumTimes << timeProcess(QStringLiteral("md5sum"), names, dir.path());
        checkTimes << timeProcess(
            QStringLiteral("md5sum"),
            {QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("list.md5")},
            dir.path());
    }

    const CellStore &cells = window.Cells();
    int ok = 0;
    for (int row = 1; row < cells.RowCount(); ++row)
        ok += cells.Cells(StatusColumn, row) == "OK";
    if (ok != fileCount || !errorBox.shown.isEmpty())
        qFatal("Verify marked %d of %d rows OK", ok, fileCount);

    const double generate = median(generateTimes), verify = median(verifyTimes);
    const double md5sum = median(sumTimes), check = median(checkTimes);
    std::printf("%d files of %d bytes, median of %d runs\n", fileCount, fileSize, runs);
    std::printf("Select+Generate %8.3f s   md5sum    %8.3f s   ratio %.2f (goal <= 1.5)\n",
                generate, md5sum, generate / md5sum);
    std::printf("Verify          %8.3f s   md5sum -c %8.3f s   ratio %.2f (goal <= 1.5)\n", verify,
                check, verify / check);
    return 0;
}
