#include "fingerprints/Fingerprints.h"

#include "digest/InOrderDigest.h"
#include "grid/CellStore.h"
#include "platform/FileDialogs.h"
#include "platform/ProcessorCount.h"
#include "platform/StatusCodes.h"

#include <algorithm>
#include <vector>

void SelectFiles(TOpenDialog &dialog, const QString &filter, CellStore &cells)
{
    dialog.Filter = filter;
    dialog.Title = QStringLiteral("Add Files To List");
    dialog.Options = TOpenOptions(ofAllowMultiSelect) | ofPathMustExist | ofFileMustExist;
    if (!dialog.Execute())
        return;
    FillListWithFiles(dialog.Files, cells);
}

void FillListWithFiles(const QList<QByteArray> &files, CellStore &cells)
{
    // One step for all the rows, so that a view does not lay itself out once per file.
    ListRows rows;
    for (const QByteArray &file : files)
        rows.append({}, {}, file);
    cells.Clear();
    cells.SetRows(1, rows);
    WriteHeaderRow(cells);
}

void ClearList(const TOpenDialog &dialog, CellStore &cells)
{
    cells.Clear();
    cells.SetRowCount(1 + int(dialog.Files.size()));
    WriteHeaderRow(cells);
}

namespace {

// The rows' paths, read before the digests start: the worker threads read these copies, never
// the cells, which only this thread touches.
std::vector<QByteArray> pathsOf(const CellStore &cells)
{
    std::vector<QByteArray> paths;
    paths.reserve(size_t(std::max(cells.RowCount() - 1, 0)));
    for (int row = 1; row < cells.RowCount(); ++row)
        paths.push_back(cells.Cells(FileNameColumn, row));
    return paths;
}

// The command holds the window until the last row, as before; nothing is done while it waits.
DigestOptions optionsOf(MD5Batch::Engine engine, int threads)
{
    DigestOptions options;
    options.threads = threads > 0 ? threads : processorCount();
    options.engine = engine;
    return options;
}

} // namespace

void GenerateFingerprints(CellStore &cells, MD5Batch::Engine engine, int threads)
{
    // Many files side by side; each row's cell is written as soon as the rows above it are done.
    // The grid is painted again only once the command is over: one change for all the rows.
    const CellStore::DeferredChanges changes(cells);
    digestInOrder(
        pathsOf(cells),
        [&cells](qsizetype i, const FileDigest &file) {
            cells.SetCells(FingerprintColumn, int(i) + 1,
                           file.ok() ? FingerprintText(file.digest) : QByteArray());
        },
        optionsOf(engine, threads));
}

void VerifyFingerprints(CellStore &cells, const std::function<void(int)> &showErr,
                        MD5Batch::Engine engine, int threads)
{
    static const QByteArray ok = QByteArrayLiteral("OK");
    static const QByteArray nok = QByteArrayLiteral("NOK");
    // Rows that fail mostly fail alike: the reason's text is made once per kind.
    RowVerdict lastVerdict = RowVerdict::Ok;
    int lastError = 0;
    QString lastReason;
    // Only the status line is painted while Verify runs: one change of the grid for all rows.
    const CellStore::DeferredChanges changes(cells);
    digestInOrder(
        pathsOf(cells),
        [&](qsizetype i, const FileDigest &file) {
            const int row = int(i) + 1;
            const RowVerdict verdict = verdictOf(file, cells.Cells(FingerprintColumn, row));
            if (verdict == RowVerdict::Ok) {
                cells.SetCells(StatusColumn, row, ok); // and its old tool tip goes
                return;
            }
            const int error = verdict == RowVerdict::Unreadable ? file.systemError : 0;
            if (verdict != lastVerdict || error != lastError || lastReason.isEmpty()) {
                lastReason = verdictTip(verdict, error);
                lastVerdict = verdict;
                lastError = error;
            }
            cells.SetCells(StatusColumn, row, nok);
            cells.SetStatusTip(row, lastReason);
            showErr(StatusCode::BadFingerprints);
        },
        optionsOf(engine, threads));
}
