// Times saving and loading fingerprint lists of 100,000 and 1,000,000 rows and prints how the
// times grow, and the peak memory of loading the larger list above that of the idle program.
// Each load runs in a fresh process, as the program's own Load does, so that no load reuses
// memory that an earlier one has left to the allocator.
//
//   listbench [folder]     the lists go to folder (default: a temporary folder)
//   listbench --load FILE  (internal) loads FILE; prints seconds, peak KiB and rows
//   listbench --idle       (internal) prints the idle program's peak KiB likewise

#include "files/TextFile.h"
#include "grid/CellStore.h"
#include "listfile/ListFile.h"
#include "platform/ProgramPath.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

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

void resetGrid(CellStore &cells)
{
    cells.Clear();
    cells.SetRowCount(2);
}

// Rows as Generate leaves them: a fingerprint text and a full path.
void fillGrid(CellStore &cells, int rows)
{
    cells.SetRowCount(rows + 1);
    char fingerprint[48];
    for (int i = 1; i <= rows; ++i) {
        const unsigned v = unsigned(i) * 2654435761u;
        char *p = fingerprint;
        for (int b = 0; b < 16; ++b) {
            p += std::snprintf(p, 4, b < 15 ? "%02X:" : "%02X", (v >> ((b % 4) * 8)) & 0xffu);
        }
        cells.SetCells(1, i, QByteArray(fingerprint, 47));
        cells.SetCells(2, i, "/home/user/data/files/file" + QByteArray::number(i) + ".dat");
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Timing
{
    double save = 0;
    double load = 0;
    qint64 fileSize = 0;
};

struct Child
{
    double seconds = -1;
    long peakKiB = -1;
    long rows = -1;
};

Child runChild(const QByteArray &arguments)
{
    const QByteArray command = "'" + programFilePath() + "' " + arguments;
    Child result;
    FILE *child = ::popen(command.constData(), "r");
    if (!child)
        return result;
    if (std::fscanf(child, "%lf %ld %ld", &result.seconds, &result.peakKiB, &result.rows) != 3)
        result.seconds = -1;
    if (::pclose(child) != 0)
        result.seconds = -1;
    return result;
}

Timing timeLists(const QByteArray &folder, int rows, int runs, FileSystem &fs, Child &lastLoad)
{
    const QByteArray path = folder + "list" + QByteArray::number(rows) + ".fpt";
    std::vector<double> saves, loads;
    {
        CellStore cells;
        fillGrid(cells, rows);
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            WriteListFile(cells, path, fs);
            saves.push_back(seconds(start));
        }
    }
    for (int run = 0; run < runs; ++run) {
        lastLoad = runChild("--load '" + path + "'");
        if (lastLoad.seconds < 0 || lastLoad.rows != rows + 1) {
            std::fprintf(stderr, "the load of %s failed\n", path.constData());
            std::exit(1);
        }
        loads.push_back(lastLoad.seconds);
    }
    struct stat st;
    Timing timing{median(saves), median(loads), 0};
    if (::stat(path.constData(), &st) == 0)
        timing.fileSize = st.st_size;
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    PosixFileSystem fs;
    if (argc >= 2 && (std::strcmp(argv[1], "--load") == 0 || std::strcmp(argv[1], "--idle") == 0)) {
        CellStore cells;
        resetGrid(cells);
        const auto start = Clock::now();
        if (argc >= 3)
            ReadListFile(cells, argv[2], fs);
        const double took = seconds(start);
        std::printf("%.6f %ld %d\n", took, peakResidentKiB(), cells.RowCount());
        return 0;
    }

    QTemporaryDir scratch;
    QByteArray folder = argc >= 2 ? QByteArray(argv[1]) : QFile::encodeName(scratch.path());
    if (!folder.endsWith('/'))
        folder += '/';

    try {
        Child smallLoad, largeLoad;
        const Timing small = timeLists(folder, 100000, 5, fs, smallLoad);
        const Timing large = timeLists(folder, 1000000, 3, fs, largeLoad);
        std::printf("rows        save s    load s    file bytes\n");
        std::printf("100000   %8.4f  %8.4f  %12lld\n", small.save, small.load,
                    (long long)small.fileSize);
        std::printf("1000000  %8.4f  %8.4f  %12lld\n", large.save, large.load,
                    (long long)large.fileSize);
        std::printf("1M/100k save ratio: %.2f (linear: 10)\n", large.save / small.save);
        std::printf("1M/100k load ratio: %.2f (goal: at most 12)\n", large.load / small.load);

        const Child idle = runChild("--idle");
        if (idle.seconds < 0) {
            std::fprintf(stderr, "could not measure the idle program\n");
            return 1;
        }
        const double above = double(largeLoad.peakKiB - idle.peakKiB) * 1024;
        std::printf("peak memory of the 1M load above the idle program: %.1f MiB "
                    "(idle %.1f MiB)\n",
                    above / 1048576, double(idle.peakKiB) / 1024);
        std::printf("memory / file size: %.2f (goal: at most 4)\n", above / double(large.fileSize));
    } catch (const EInOutError &e) {
        std::fprintf(stderr, "%s.\n", e.what());
        return 1;
    }
    return 0;
}
