#include "check/ListReading.h"

#include "check/Md5sumList.h"
#include "check/Options.h"
#include "check/Output.h"
#include "check/StandardInput.h"
#include "platform/Exception.h"
#include "platform/MemoryBound.h"
#include "listfile/ListFile.h"
#include "rows/ListRows.h"

#include <algorithm>

namespace {

// A list's rows are held two more times while its files are verified: as the rows of the results
// and as the paths to digest. Measured on a million rows of our format, the run's peak is 2.5
// times what the cell store alone takes; so a list's rows may take a sixth of the memory left
// (which the estimate of ReadListFile overstates by a fifth), and an md5sum list, whose whole
// text is read first, an eighth as text.
qint64 listBound()
{
    const qint64 available = availableMemory();
    return available < 0 ? -1 : available / 6;
}

qint64 md5sumListBound()
{
    const qint64 available = availableMemory();
    return available < 0 ? -1 : available / 8;
}

void readMd5sumRows(const Options &options, size_t l, FileSystem &fs, ListsRead &read)
{
    const QByteArray &list = options.operands[l];
    const size_t rowsBefore = read.rows.size();
    try {
        for (Md5sumRow &row : readMd5sumList(list, fs, md5sumListBound())) {
            if (!row.formed) {
                if (options.warn)
                    message(list, "line " + QByteArray::number(row.lineNumber) +
                            " is not a line of md5sum's format");
                ++read.notChecked;
                continue;
            }
            read.rows.push_back({row.name, {}, row.digest, l});
        }
    } catch (const Exception &e) {
        message(list, systemMessage(e));
        read.listFailed = true;
        return;
    }
    if (read.rows.size() == rowsBefore) {
        message(list, QByteArrayLiteral("no properly formatted MD5 checksum lines found"));
        read.listWithoutRows = true;
    }
}

void readOurRows(const Options &options, size_t l, FileSystem &fs, ListsRead &read)
{
    const QByteArray &list = options.operands[l];
    ListRows listRows;
    try {
        ReadListFile(listRows, list, fs, {true, listBound()});
    } catch (const Exception &e) {
        message(list, systemMessage(e));
        read.listFailed = true;
        // The rows read in full; the last is the line whose reading failed.
        read.notChecked += std::max<qsizetype>(0, listRows.size() - 1);
        return;
    }
    if (listRows.isEmpty()) {
        message(list, QByteArrayLiteral("the list holds no rows"));
        read.listWithoutRows = true;
    }
    for (qsizetype r = 0; r < listRows.size(); ++r)
        read.rows.push_back({listRows.cell(r, FileNameColumn).toByteArray(),
                             listRows.cell(r, FingerprintColumn).toByteArray(),
                             {},
                             l});
}

} // namespace

ListsRead readLists(const Options &options)
{
    CommandLineFileSystem fs;
    ListsRead read;
    for (size_t l = 0; l < options.operands.size(); ++l) {
        if (options.md5sum)
            readMd5sumRows(options, l, fs, read);
        else
            readOurRows(options, l, fs, read);
    }
    return read;
}
