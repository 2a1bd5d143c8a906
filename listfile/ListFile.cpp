#include "listfile/ListFile.h"

#include "files/TextFileReader.h"
#include "files/TextFileWriter.h"
#include "platform/Exception.h"
#include "platform/MemoryBound.h"
#include "platform/Paths.h"
#include "rows/ListRows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype MaxNameLength = 255;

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

std::optional<QString> unsavableRowMessage(const ListRows &rows)
{
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const char *part = "fingerprint";
        const char *lost = lostByte(rows.cell(row, FingerprintColumn), true);
        if (lost == nullptr) {
            part = "file name";
            lost = lostByte(storedName(rows.cell(row, FileNameColumn)), false);
        }
        if (lost != nullptr)
            return QStringLiteral(
                       "Cannot save row %1: its %2 holds %3, which a list file cannot keep")
                .arg(row + 1)
                .arg(QLatin1String(part), QLatin1String(lost));
    }
    return std::nullopt;
}

namespace {

// The lines of the rows, each piece handed to write(data, size).
template <typename Write>
void writeRows(const ListRows &rows, Write &&write)
{
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QByteArrayView fingerprint = rows.cell(row, FingerprintColumn);
        write(fingerprint.data(), fingerprint.size());
        write("+", 1);
        const QByteArrayView name = storedName(rows.cell(row, FileNameColumn));
        write(name.data(), name.size());
        write("\r\n", 2);
    }
}

} // namespace

void WriteListFile(const ListRows &rows, const QByteArray &path, FileSystem &fs)
{
    if (const auto message = unsavableRowMessage(rows))
        throw Exception(*message);
    TextFileWriter file(path, fs);
    writeRows(rows, [&file](const char *data, qsizetype size) { file.write(data, size); });
    file.commit();
}

QByteArray ListFileText(const ListRows &rows)
{
    if (const auto message = unsavableRowMessage(rows))
        throw Exception(*message);
    QByteArray text;
    writeRows(rows, [&text](const char *data, qsizetype size) { text.append(data, size); });
    return text;
}

qint64 defaultListMemoryBound()
{
    const qint64 available = availableMemory();
    return available < 0 ? -1 : available / 2;
}

void ReadListFile(ListRows &rows, const QByteArray &path, FileSystem &fs, const ListReading &how)
{
    TextFileReader file(path, fs, how.awaitWriter);
    const qint64 bound = how.memoryBound == 0 ? defaultListMemoryBound() : how.memoryBound;
    // A line is held up to four times while it becomes a row (the line with its spare room, the
    // name joined to the folder, the row), so a line without end is stopped at a quarter.
    file.setLongestLine(bound < 0 ? -1 : bound / 4);
    qint64 taken = 0; // what the rows read so far take, as far as the bound is concerned
    const QByteArray folder = folderOf(path);
    // Reused from line to line: the rows keep their own copy.
    QByteArray line, fileName;
    qsizetype row = 0;
    bool reading = false; // the row of the line being read exists, as it stood
    try {
        for (; !file.atEnd(); ++row) {
            if (row == 0)
                rows.resize(1); // the rows after the first go; the first keeps its Status cell
            reading = true;
            file.readLine(line);
            const qsizetype plus = line.indexOf('+');
            const QByteArrayView fingerprint(line.constData(), std::max<qsizetype>(plus, 0));
            const QByteArrayView name = QByteArrayView(line).sliced(plus + 1);
            fileName.resize(folder.size() + name.size());
            std::memcpy(fileName.data(), folder.constData(), size_t(folder.size()));
            std::memcpy(fileName.data() + folder.size(), name.data(), size_t(name.size()));
            taken += RowMemory + fingerprint.size() + fileName.size();
            if (bound >= 0 && taken > bound)
                throw ListTooLarge(path, bound);
            if (row == 0) {
                rows.setCell(0, FingerprintColumn, fingerprint);
                rows.setCell(0, FileNameColumn, fileName);
            } else {
                rows.append({}, fingerprint, fileName);
            }
            reading = false;
        }
    } catch (...) {
        if (reading && row > 0)
            rows.append({}, {}, {});
        throw;
    }
}

QByteArray unfinishedSaveText(const QByteArrayList &copies)
{
    if (copies.size() == 1)
        return "An earlier save of this list did not finish, so the list may be incomplete; the "
               "list as it was before that save is in " +
               copies.front() +
               ". Compare the two: to go back to the old list, rename that file over the list; "
               "to keep the list as it is, delete that file";
    return "Earlier saves of this list did not finish, so the list may be incomplete; the list "
           "as it was before each of them is in " +
           copies.join(", ") +
           ". Compare them with the list: to go back to one, rename it over the list; to keep "
           "the list as it is, delete them";
}
