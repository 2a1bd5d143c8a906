#include "fingerprints/Fingerprints.h"

#include "grid/CellStore.h"
#include "platform/FileDialogs.h"
#include "platform/StatusCodes.h"

void SelectFiles(TOpenDialog &dialog, const QString &filter, CellStore &cells)
{
    dialog.Filter = filter;
    dialog.Title = QStringLiteral("Add Files To List");
    dialog.Options = TOpenOptions(ofAllowMultiSelect) | ofPathMustExist | ofFileMustExist;
    if (!dialog.Execute())
        return;

    // One step for all the rows, so that a view does not lay itself out once per file.
    ListRows rows;
    for (const QByteArray &file : dialog.Files)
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

void GenerateFingerprints(CellStore &cells, MD5Batch::Engine engine)
{
    // Many files side by side; each row's cell is written as soon as the rows above it are done.
    // The grid is painted again only once the command is over: one change for all the rows.
    const CellStore::DeferredChanges changes(cells);
    MD5Batch batch(engine);
    batch.digestFiles(
        cells.RowCount() - 1,
        [&cells](qsizetype i) { return cells.Cells(FileNameColumn, int(i) + 1); },
        [&cells](qsizetype i, const FileDigest &file) {
            cells.SetCells(FingerprintColumn, int(i) + 1,
                           file.ok() ? FingerprintText(file.digest) : QByteArray());
        });
}

void VerifyFingerprints(CellStore &cells, const std::function<void(int)> &showErr,
                        MD5Batch::Engine engine)
{
    static const QByteArray ok = QByteArrayLiteral("OK");
    static const QByteArray nok = QByteArrayLiteral("NOK");
    // Rows that fail mostly fail alike: the reason's text is made once per kind.
    RowVerdict lastVerdict = RowVerdict::Ok;
    int lastError = 0;
    QString lastReason;
    // Only the status line is painted while Verify runs: one change of the grid for all rows.
    const CellStore::DeferredChanges changes(cells);
    MD5Batch batch(engine);
    batch.digestFiles(
        cells.RowCount() - 1,
        [&cells](qsizetype i) { return cells.Cells(FileNameColumn, int(i) + 1); },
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
        });
}
