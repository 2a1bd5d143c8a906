#include "listfile/ListFile.h"

#include "files/Exception.h"
#include "files/Paths.h"
#include "files/TextFile.h"
#include "grid/CellStore.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype MaxNameLength = 255;
// The first batch of a load; later ones grow with the rows the grid already has.
constexpr qsizetype FirstBatchRows = 4096;

// The part of a File Name cell that a list stores: after its folder, at most 255 bytes.
QByteArrayView storedName(QByteArrayView fileName)
{
    const qsizetype start = nameStart(fileName);
    return fileName.sliced(start, std::min(fileName.size() - start, MaxNameLength));
}

// What in bytes would not come back from a list: a line end, the end-of-file mark, and in a
// fingerprint also the "+" that ends it.
const char *lostByte(QByteArrayView bytes, bool fingerprint)
{
    if (bytes.contains('\r'))
        return "a line break";
    if (bytes.contains('\x1a'))
        return "the end-of-file mark 0x1A";
    if (fingerprint && bytes.contains('+'))
        return "a \"+\"";
    return nullptr;
}

} // namespace

std::optional<QString> unsavableRowMessage(const CellStore &cells)
{
    const int rows = cells.RowCount();
    for (int row = 1; row < rows; ++row) {
        const char *part = "fingerprint";
        const char *lost = lostByte(cells.CellView(FingerprintColumn, row), true);
        if (lost == nullptr) {
            part = "file name";
            lost = lostByte(storedName(cells.CellView(FileNameColumn, row)), false);
        }
        if (lost != nullptr)
            return QStringLiteral(
                       "Cannot save row %1: its %2 holds %3, which a list file cannot keep")
                .arg(row)
                .arg(QLatin1String(part), QLatin1String(lost));
    }
    return std::nullopt;
}

namespace {

// The lines of the data rows, each piece handed to write(data, size).
template <typename Write>
void writeRows(const CellStore &cells, Write &&write)
{
    const int rows = cells.RowCount();
    for (int row = 1; row < rows; ++row) {
        const QByteArrayView fingerprint = cells.CellView(FingerprintColumn, row);
        write(fingerprint.data(), fingerprint.size());
        write("+", 1);
        const QByteArrayView name = storedName(cells.CellView(FileNameColumn, row));
        write(name.data(), name.size());
        write("\r\n", 2);
    }
}

} // namespace

void WriteListFile(const CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    if (const auto message = unsavableRowMessage(cells))
        throw Exception(*message);
    TextFileWriter file(path, fs);
    writeRows(cells, [&file](const char *data, qsizetype size) { file.write(data, size); });
    file.commit();
}

QByteArray ListFileText(const CellStore &cells)
{
    if (const auto message = unsavableRowMessage(cells))
        throw Exception(*message);
    QByteArray text;
    writeRows(cells, [&text](const char *data, qsizetype size) { text.append(data, size); });
    return text;
}

void ReadListFile(CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    TextFileReader file(path, fs);
    const QByteArray folder = folderOf(path);
    // Reused from line to line: the batch keeps its own copy of a row.
    QByteArray line, fileName;
    // The grid takes the rows a batch at a time: one insertion per batch, not per row, however
    // much a view does per insertion. A view's header does work in proportion to all the rows at
    // each insertion, so each batch is as large as the grid before it: a handful of insertions,
    // and time linear in the rows. The rows are those that growing the grid by one row per line
    // leaves: row 1 keeps its Status cell, later rows are new.
    RowBatch batch;
    // Row 1 as it stands: its Status cell stays, and all of it when its line cannot be read.
    const QByteArray firstStatus = cells.Cells(StatusColumn, 1);
    const QByteArray firstFingerprint = cells.Cells(FingerprintColumn, 1);
    const QByteArray firstName = cells.Cells(FileNameColumn, 1);
    int batchStart = 1; // the row that the batch's first row becomes
    int row = 1;
    bool rowExists = false; // the row of the line being read, which a failed read leaves as is
    try {
        for (; !file.atEnd(); ++row) {
            rowExists = true;
            file.readLine(line);
            const qsizetype plus = line.indexOf('+');
            const QByteArrayView fingerprint(line.constData(), std::max<qsizetype>(plus, 0));
            const QByteArrayView name = QByteArrayView(line).sliced(plus + 1);
            fileName.resize(folder.size() + name.size());
            std::memcpy(fileName.data(), folder.constData(), size_t(folder.size()));
            std::memcpy(fileName.data() + folder.size(), name.data(), size_t(name.size()));
            batch.append(row == 1 ? QByteArrayView(firstStatus) : QByteArrayView(), fingerprint,
                         fileName);
            rowExists = false;
            if (batch.size() >= std::max<qsizetype>(FirstBatchRows, batchStart)) {
                cells.SetRows(batchStart, batch);
                batchStart = row + 1;
            }
        }
    } catch (...) {
        if (rowExists) {
            if (row == 1)
                batch.append(firstStatus, firstFingerprint, firstName);
            else
                batch.append({}, {}, {});
        }
        if (!batch.isEmpty())
            cells.SetRows(batchStart, batch);
        throw;
    }
    if (!batch.isEmpty())
        cells.SetRows(batchStart, batch);
}
