#include "listfile/ListFile.h"

#include "files/Exception.h"
#include "files/Paths.h"
#include "files/TextFile.h"
#include "grid/CellStore.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype MaxNameLength = 255;

// The part of a File Name cell that a list stores: after its folder, at most 255 bytes.
QByteArrayView storedName(const QByteArray &fileName)
{
    const qsizetype start = fileName.lastIndexOf('/') + 1;
    return QByteArrayView(fileName).sliced(start, std::min(fileName.size() - start, MaxNameLength));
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
        const char *lost = lostByte(cells.Cells(FingerprintColumn, row), true);
        if (lost == nullptr) {
            part = "file name";
            lost = lostByte(storedName(cells.Cells(FileNameColumn, row)), false);
        }
        if (lost != nullptr)
            return QStringLiteral(
                       "Cannot save row %1: its %2 holds %3, which a list file cannot keep")
                .arg(row)
                .arg(QLatin1String(part), QLatin1String(lost));
    }
    return std::nullopt;
}

void WriteListFile(const CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    if (const auto message = unsavableRowMessage(cells))
        throw Exception(*message);
    TextFileWriter file(path, fs);
    const int rows = cells.RowCount();
    for (int row = 1; row < rows; ++row) {
        file.write(cells.Cells(FingerprintColumn, row));
        file.write("+", 1);
        const QByteArray fileName = cells.Cells(FileNameColumn, row);
        const QByteArrayView name = storedName(fileName);
        file.write(name.data(), name.size());
        file.write("\r\n", 2);
    }
    file.commit();
}

void ReadListFile(CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    TextFileReader file(path, fs);
    const QByteArray folder = folderOf(path);
    // Reused from line to line: the grid keeps its own copy of a cell.
    QByteArray line, fingerprint, fileName;
    for (int row = 1; !file.atEnd(); ++row) {
        // The row exists before its line is read, so a failed read leaves it empty.
        cells.SetRowCount(row + 1);
        file.readLine(line);
        const qsizetype plus = line.indexOf('+');
        const qsizetype nameStart = plus + 1;
        fingerprint.resize(std::max<qsizetype>(plus, 0));
        std::memcpy(fingerprint.data(), line.constData(), size_t(fingerprint.size()));
        fileName.resize(folder.size() + line.size() - nameStart);
        std::memcpy(fileName.data(), folder.constData(), size_t(folder.size()));
        std::memcpy(fileName.data() + folder.size(), line.constData() + nameStart,
                    size_t(line.size() - nameStart));
        cells.SetCells(FingerprintColumn, row, fingerprint);
        cells.SetCells(FileNameColumn, row, fileName);
    }
}
