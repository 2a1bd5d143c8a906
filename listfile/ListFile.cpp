#include "listfile/ListFile.h"

#include "files/Paths.h"
#include "files/TextFile.h"
#include "grid/CellStore.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype MaxNameLength = 255;

} // namespace

void WriteListFile(const CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    TextFileWriter file(path, fs);
    const int rows = cells.RowCount();
    for (int row = 1; row < rows; ++row) {
        file.write(cells.Cells(FingerprintColumn, row));
        file.write("+", 1);
        const QByteArray fileName = cells.Cells(FileNameColumn, row);
        const qsizetype start = fileName.lastIndexOf('/') + 1;
        file.write(fileName.constData() + start, std::min(fileName.size() - start, MaxNameLength));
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
