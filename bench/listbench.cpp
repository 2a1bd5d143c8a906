// Times saving fingerprint lists of 100,000 and 1,000,000 rows, and loading them as a user does:
// through Load in the real main window, shown, with the grid's editor open, on whatever Qt
// platform runs the benchmark (offscreen, or an X server such as Xvfb). Prints how the times
// grow (the median of the ratios of paired runs), and the peak memory of loading the larger list
// above that of the idle window. A load with no view attached is timed beside it.
//
// Each load runs in a fresh process, as the program's own Load does, so that no load reuses
// memory that an earlier one has left to the allocator.
//
//   listbench [folder [small large [runs]]]
//                                the lists go to folder (default: a temporary folder); small and
//                                large rows (default 100000 and 1000000), runs paired runs
//                                (default 5)
//   listbench --load FILE        (internal) Load through the window; prints seconds, peak KiB, rows
//   listbench --load-bare FILE   (internal) the list read into a cell store with no view
//   listbench --idle             (internal) the idle window's peak KiB likewise

#include "app/MainDlg.h"
#include "app/ProgramValues.h"
#include "bench/GridFill.h"
#include "bench/Median.h"
#include "files/InOutError.h"
#include "grid/CellStore.h"
#include "listfile/ListCommands.h"
#include "listfile/ListFile.h"
#include "platform/ProgramPath.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

long peakResidentKiB()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kib;
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Child
{
    double seconds = -1;
    long peakKiB = -1;
    long rows = -1;
    double sortUp = 0, sortDown = 0; // the header clicks after the Load
};

Child runChild(const QByteArray &arguments)
{
    const QByteArray command = "'" + programFilePath() + "' " + arguments;
    Child result;
    FILE *child = ::popen(command.constData(), "r");
    if (!child)
        return result;
    if (std::fscanf(child, "%lf %ld %ld %lf %lf", &result.seconds, &result.peakKiB, &result.rows,
                    &result.sortUp, &result.sortDown) != 5)
        result.seconds = -1;
    if (::pclose(child) != 0)
        result.seconds = -1;
    return result;
}

Child loadOrDie(const QByteArray &mode, const QByteArray &path, int rows)
{
    const Child child = runChild(mode + " '" + path + "'");
    if (child.seconds < 0 || child.rows != rows + 1) {
        std::fprintf(stderr, "listbench: %s of %s failed\n", mode.constData(), path.constData());
        std::exit(1);
    }
    return child;
}

// The window of the program over fakes, shown, with the grid's editor open on a cell.
int windowChild(int argc, char **argv, const char *list)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowFixture fixture; // the window over fakes, as the tests make it
    const std::unique_ptr<TMainDialog> made = fixture.makeWindow();
    TMainDialog &window = *made;
    FakeChooser &chooser = fixture.chooser;
    const RecordingErrorBox &errorBox = fixture.errorBox;
    if (!showAsUsed(window)) {
        std::fprintf(stderr, "listbench: the window is not shown with the grid's editor open\n");
        return 1;
    }

    double took = 0;
    if (list) {
        chooser.answer({QByteArray(list)});
        QAction *load = window.findChild<QAction *>(QStringLiteral("Load1"));
        const auto start = Clock::now();
        load->trigger();
        QCoreApplication::processEvents(); // the grid's repaint belongs to the user's wait
        took = seconds(start);
        if (!errorBox.shown.isEmpty()) {
            std::fprintf(stderr, "listbench: %s\n", qPrintable(errorBox.shown.first()));
            return 1;
        }
    }
    const long loadPeakKiB = peakResidentKiB(); // the Load's, before any sort
    // Then sorts the loaded rows as a user does: a click on the File Name header sorts them up,
    // a right-click down; each until the grid has painted the result.
    const auto clickHeader = [&window](Qt::MouseButton button) {
        QHeaderView *header = window.SortGrid1()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(FileNameColumn) +
                            header->sectionSize(FileNameColumn) / 2,
                        header->height() / 2);
        const auto start = Clock::now();
        QTest::mouseClick(header->viewport(), button, {}, at);
        QCoreApplication::processEvents();
        return seconds(start);
    };
    const double sortUp = list ? clickHeader(Qt::LeftButton) : 0;
    const double sortDown = list ? clickHeader(Qt::RightButton) : 0;
    if (list &&
        window.Cells().Cells(FileNameColumn, 1) <= window.Cells().Cells(FileNameColumn, 2)) {
        std::fprintf(stderr, "listbench: the right-click did not sort the rows down\n");
        return 1;
    }
    std::printf("%.6f %ld %d %.6f %.6f\n", took, loadPeakKiB, window.Cells().RowCount(), sortUp,
                sortDown);
    return 0;
}

int bareChild(const char *list)
{
    NativeFileSystem fs;
    CellStore cells;
    const auto start = Clock::now();
    ReadListIntoGrid(cells, list, fs);
    const double took = seconds(start);
    std::printf("%.6f %ld %d 0 0\n", took, peakResidentKiB(), cells.RowCount());
    return 0;
}

struct Lists
{
    QByteArray path;
    int rows = 0;
    std::vector<double> saves, loads, bareLoads, sortsUp, sortsDown;
    Child lastLoad;
    qint64 fileSize = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--load") == 0)
        return windowChild(argc, argv, argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--idle") == 0)
        return windowChild(argc, argv, nullptr);
    if (argc >= 3 && std::strcmp(argv[1], "--load-bare") == 0)
        return bareChild(argv[2]);

    QTemporaryDir scratch;
    QByteArray folder = argc >= 2 ? QByteArray(argv[1]) : QFile::encodeName(scratch.path());
    if (!folder.endsWith('/'))
        folder += '/';
    const int smallRows = argc >= 4 ? std::atoi(argv[2]) : 100000;
    const int largeRows = argc >= 4 ? std::atoi(argv[3]) : 1000000;
    const int runs = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 5;
    if (smallRows <= 0 || largeRows <= 0) {
        std::fprintf(stderr, "usage: listbench [folder [small large [runs]]]\n");
        return 2;
    }

    try {
        NativeFileSystem fs;
        Lists small, large;
        small.path = folder + "list" + QByteArray::number(smallRows) + ".fpt";
        small.rows = smallRows;
        large.path = folder + "list" + QByteArray::number(largeRows) + ".fpt";
        large.rows = largeRows;
        for (Lists *lists : {&small, &large}) {
            CellStore cells;
            fillGrid(cells, lists->rows);
            for (int run = 0; run < runs; ++run) {
                const auto start = Clock::now();
                WriteListFile(cells.Rows(), lists->path, fs);
                lists->saves.push_back(seconds(start));
            }
            struct stat st;
            if (::stat(lists->path.constData(), &st) == 0)
                lists->fileSize = st.st_size;
        }
        // Paired runs: the small and the large list one after the other, so that both see the
        // same state of the machine.
        std::vector<double> loadRatios, bareRatios;
        for (int run = 0; run < runs; ++run) {
            for (Lists *lists : {&small, &large}) {
                lists->lastLoad = loadOrDie("--load", lists->path, lists->rows);
                lists->loads.push_back(lists->lastLoad.seconds);
                lists->sortsUp.push_back(lists->lastLoad.sortUp);
                lists->sortsDown.push_back(lists->lastLoad.sortDown);
                lists->bareLoads.push_back(
                    loadOrDie("--load-bare", lists->path, lists->rows).seconds);
            }
            loadRatios.push_back(large.loads.back() / small.loads.back());
            bareRatios.push_back(large.bareLoads.back() / small.bareLoads.back());
        }
        std::printf("platform: %s, %d paired runs, medians\n",
                    qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                        ? "offscreen"
                        : qgetenv("QT_QPA_PLATFORM").constData(),
                    runs);
        std::printf("rows        save s    Load s (window)   load s (no view)   file bytes\n");
        for (const Lists *lists : {&small, &large})
            std::printf("%-8d %8.4f  %12.4f  %16.4f  %14lld\n", lists->rows, median(lists->saves),
                        median(lists->loads), median(lists->bareLoads), (long long)lists->fileSize);
        const double linear = double(largeRows) / double(smallRows);
        std::printf("%d/%d save ratio: %.2f (linear: %.0f)\n", largeRows, smallRows,
                    median(large.saves) / median(small.saves), linear);
        // The goals: growth at most 1.2 times linear from 100,000 rows, 1.1 times from 1,000,000
        // on, where the fixed costs no longer count; a million rows in 1.5 s.
        std::printf("%d/%d Load ratio through the window: %.2f (goal: at most %.0f); "
                    "%d-row Load %.3f s%s\n",
                    largeRows, smallRows, median(loadRatios),
                    linear * (smallRows >= 1000000 ? 1.1 : 1.2), largeRows, median(large.loads),
                    largeRows == 1000000 ? " (goal: at most 1.5 s)" : "");
        std::printf("%d/%d load ratio with no view: %.2f\n", largeRows, smallRows,
                    median(bareRatios));
        std::printf("sorting by a click on the File Name header, in the window after the Load:\n");
        for (const Lists *lists : {&small, &large})
            std::printf("  %d rows: up %.4f s, down %.4f s\n", lists->rows, median(lists->sortsUp),
                        median(lists->sortsDown));

        const Child idle = runChild("--idle");
        if (idle.seconds < 0) {
            std::fprintf(stderr, "listbench: could not measure the idle window\n");
            return 1;
        }
        const double above = double(large.lastLoad.peakKiB - idle.peakKiB) * 1024;
        std::printf("peak memory of the larger Load above the idle window: %.1f MiB "
                    "(idle %.1f MiB)\n",
                    above / 1048576, double(idle.peakKiB) / 1024);
        std::printf("memory / file size: %.2f (goal: at most 4)\n", above / double(large.fileSize));
    } catch (const EInOutError &e) {
        std::fprintf(stderr, "listbench: %s.\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
