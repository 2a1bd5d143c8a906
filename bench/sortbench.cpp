// Sorting the fingerprint grid's cells: times of SortRows by each column, both directions, at
// 100,000 and 1,000,000 rows, their ratio, and the memory that 1,000,000 rows take.
//
//   sortbench [runs]     (median of runs, default 5)

#include "bench/Median.h"
#include "grid/CellStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Resident set size in KiB, taken from the number in the VmRSS line of /proc/self/status, or -1
// when the file cannot be opened or has no such line.
long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Counts the blocks malloc has handed out, not the freed memory it still holds, which the resident
// size can include.
size_t heapBytes()
{
    return mallinfo2().uordblks;
}

// Cells as Verify, Generate and Select leave them: a status, a fingerprint text, a path.
void fill(CellStore &cells, int rows, bool numbersInStatus = false)
{
    // Seeding with the row count makes each grid of one size identical, so both directions sort
    // the same rows.
    std::mt19937_64 random(rows);
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray statuses[] = {"OK", "NOK", ""};
    // Row 0 holds the headings, so the data takes rows 1 to rows.
    cells.SetRowCount(rows + 1);
    cells.SetCells(0, 0, "Status");
    cells.SetCells(1, 0, "Fingerprint");
    cells.SetCells(2, 0, "File Name");
    // Sixteen bytes take 16 * 3 - 1 = 47 characters; the loop below overwrites the digits and
    // leaves every third character a colon.
    QByteArray fingerprint(47, ':');
    std::vector<int> names(
        static_cast<size_t>(rows)); // one folder's files, each name once, in no order
    std::iota(names.begin(), names.end(), 0);
    std::shuffle(names.begin(), names.end(), random);
    for (int row = 1; row <= rows; ++row) {
        const quint64 a = random();
        const quint64 b = random();
        for (int i = 0; i < 16; ++i) {
            // Bytes 0 to 7 come from a and 8 to 15 from b, lowest first: i = 9 takes bits 8 to 15
            // of b.
            const unsigned byte = unsigned(((i < 8 ? a : b) >> (8 * (i % 8))) & 0xff);
            fingerprint[3 * i] = hex[byte >> 4];
            fingerprint[3 * i + 1] = hex[byte & 15];
        }
        // Either choice draws one random number, so the fingerprints are the same with or without
        // numbers in the status column.
        cells.SetCells(0, row,
                       numbersInStatus ? QByteArray::number(qint64(random() % 10'000'000))
                                       : statuses[random() % 3]);
        cells.SetCells(1, row, fingerprint);
        cells.SetCells(
            2, row, "/home/user/data/file" + QByteArray::number(names[size_t(row - 1)]) + ".bin");
    }
}

// Median time of sorting by col, each run from an order that another column's sort left.
double sortMs(CellStore &cells, int col, Qt::SortOrder order, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // For column 0, even runs start from the order of column 1 and odd runs from that of
        // column 2. The timer starts only afterwards, so this sort is not counted.
        cells.SortRows((col + 1 + run % 2) % CellStore::ColCount, Qt::AscendingOrder);
        QElapsedTimer timer;
        timer.start();
        cells.SortRows(col, order);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number; at least one run is kept so that the median has a
    // value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int small = 100'000;
    const int large = 1'000'000;

    {
        // Memory is measured before the sorts, since pages left over from earlier grids could be
        // reused and hide the growth.
        const long rssBefore = rssKiB();
        const size_t heapBefore = heapBytes();
        CellStore cells;
        QElapsedTimer timer;
        timer.start();
        fill(cells, large);
        const double fillMs = double(timer.nsecsElapsed()) / 1e6;
        // Read while cells is still alive; the vector of names in fill has already been freed.
        const long rssGrowth = rssKiB() - rssBefore;
        const size_t heapGrowth = heapBytes() - heapBefore;
        std::printf("memory, %d rows (status, fingerprint text, path):\n", large);
        std::printf("  VmRSS growth %ld KiB = %.1f bytes per row; heap in use %.1f bytes per row\n",
                    rssGrowth, rssGrowth * 1024.0 / large, double(heapGrowth) / large);
        // The text alone, without the heading row, shows how much of the memory per row is
        // overhead.
        double textBytes = 0;
        for (int row = 1; row <= large; ++row)
            for (int col = 0; col < CellStore::ColCount; ++col)
                textBytes += double(cells.Cells(col, row).size());
        std::printf("  (the cells' text averages %.1f bytes per row); filling took %.0f ms\n\n",
                    textBytes / large, fillMs);
    }

    std::printf("SortRows, median of %d runs       100k rows    1M rows   1M/100k\n", runs);
    struct Case
    {
        const char *name;
        int col;
        bool numbers;
    };
    // The last case sorts column 0 again, with numbers in place of the three repeated statuses.
    const Case cases[] = {{"status (text)", 0, false},
                          {"fingerprint (text)", 1, false},
                          {"file name (text)", 2, false},
                          {"numbers in column 0", 0, true}};
    for (const Case &c : cases) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            double ms[2];
            int i = 0;
            // The small size must come first, as the ratio printed is ms[1] / ms[0]. Sorting in n
            // log n steps would give about 10 * 6 / 5 = 12.
            for (int rows : {small, large}) {
                CellStore cells;
                fill(cells, rows, c.numbers);
                ms[i++] = sortMs(cells, c.col, order, runs);
            }
            std::printf("  %-20s %-10s %9.1f ms %9.1f ms %8.1fx\n", c.name,
                        order == Qt::AscendingOrder ? "ascending" : "descending", ms[0], ms[1],
                        ms[1] / ms[0]);
        }
    }
    return 0;
}
