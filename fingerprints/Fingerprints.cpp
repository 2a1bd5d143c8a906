#include "fingerprints/Fingerprints.h"

#include "grid/CellStore.h"
#include "platform/FileDialogs.h"
#include "platform/StatusCodes.h"

#include <memory>

QByteArray FingerprintText(const TMD5Digest &digest)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QByteArray text(3 * int(digest.size()) - 1, ':');
    char *out = text.data();
    for (quint8 byte : digest) {
        out[0] = hexDigits[byte >> 4];
        out[1] = hexDigits[byte & 0x0F];
        out += 3;
    }
    return text;
}

std::optional<QByteArray> FileFingerprint(const QByteArray &path, QObject *owner)
{
    TMD5Digest digest{};
    const auto md5 = std::make_unique<TMD5>(owner);
    md5->InputType = SourceFile;
    md5->InputFilePath = path;
    md5->OutputDigest = &digest;
    if (!md5->ComputeDigest())
        return std::nullopt;
    return FingerprintText(digest);
}

void SelectFiles(TOpenDialog &dialog, const QString &filter, CellStore &cells)
{
    dialog.Filter = filter;
    dialog.Title = QStringLiteral("Add Files To List");
    dialog.Options = TOpenOptions(ofAllowMultiSelect) | ofPathMustExist | ofFileMustExist;
    if (!dialog.Execute())
        return;

    // One step for all the rows, so that a view does not lay itself out once per file.
    RowBatch rows;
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

void GenerateFingerprints(CellStore &cells, QObject *owner)
{
    for (int row = 1; row < cells.RowCount(); ++row) {
        const auto text = FileFingerprint(cells.Cells(FileNameColumn, row), owner);
        cells.SetCells(FingerprintColumn, row, text.value_or(QByteArray()));
    }
}

void VerifyFingerprints(CellStore &cells, QObject *owner, const std::function<void(int)> &showErr)
{
    static const QByteArray ok = QByteArrayLiteral("OK");
    static const QByteArray nok = QByteArrayLiteral("NOK");
    for (int row = 1; row < cells.RowCount(); ++row) {
        const auto text = FileFingerprint(cells.Cells(FileNameColumn, row), owner);
        // QByteArray's == compares length and bytes: case counts and nothing is trimmed.
        if (text && *text == cells.Cells(FingerprintColumn, row)) {
            cells.SetCells(StatusColumn, row, ok);
        } else {
            cells.SetCells(StatusColumn, row, nok);
            showErr(StatusCode::BadFingerprints);
        }
    }
}
