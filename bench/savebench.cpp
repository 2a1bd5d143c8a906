// Times the three ways a 1,000,000-row list is saved: Save As to a new file, Save over a list
// with one link (a temporary renamed over it) and Save of a list with a second link (rewritten
// in place, with the copy of the old list kept beside it until the new one is on disk). Each
// save is flushed to disk, as the program's are.
//
//   savebench FOLDER [RUNS]    prints the median seconds of each over RUNS runs (default 5)

#include "bench/GridFill.h"
#include "bench/Median.h"
#include "platform/FileSystem.h"
#include "grid/CellStore.h"
#include "listfile/ListFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double timedSave(const CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    const auto start = Clock::now();
    WriteListFile(cells.Rows(), path, fs);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: savebench FOLDER [RUNS]\n");
        return 2;
    }
    QByteArray folder(argv[1]);
    if (!folder.endsWith('/'))
        folder += '/';
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const QByteArray fresh = folder + "saveas.fpt";
    const QByteArray single = folder + "single.fpt";
    const QByteArray linked = folder + "linked.fpt";
    const QByteArray second = folder + "linked second.fpt";

    CellStore cells;
    fillGrid(cells, 1000000);
    NativeFileSystem fs;
    std::vector<double> saveAs, save, inPlace;
    try {
        WriteListFile(cells.Rows(), single, fs);
        WriteListFile(cells.Rows(), linked, fs);
        ::unlink(second.constData());
        if (::link(linked.constData(), second.constData()) != 0) {
            std::perror("savebench: link");
            return 1;
        }
        for (int run = 0; run < runs; ++run) {
            ::unlink(fresh.constData());
            saveAs.push_back(timedSave(cells, fresh, fs));
            save.push_back(timedSave(cells, single, fs));
            inPlace.push_back(timedSave(cells, linked, fs));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "savebench: %s\n", e.what());
        return 1;
    }
    for (const QByteArray &path : {fresh, single, linked, second})
        ::unlink(path.constData());
    std::printf("1,000,000 rows, median of %d runs: Save As %.4f s, Save %.4f s, "
                "Save in place (second link) %.4f s\n",
                runs, median(saveAs), median(save), median(inPlace));
    return 0;
}
