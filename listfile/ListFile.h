#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CellStore;
class FileSystem;

// The fingerprint list file: one line per data row, the Fingerprint cell, "+", the File Name
// cell's name after its folder (at most 255 bytes) and CR LF. Cells are written and read as the
// bytes they hold. Input/output failures throw EInOutError; a row that a list cannot keep throws
// Exception before anything is written.

// Why the first data row that would not load back as the same two cells cannot be saved, or
// nothing when every row can: a "+", CR or 0x1A in the fingerprint, a CR or 0x1A in the stored
// name. "Cannot save row 3: its file name holds a line break, which a list file cannot keep".
std::optional<QString> unsavableRowMessage(const CellStore &cells);

// Replaces the file at path with the data rows of cells; the previous file stays as it was when
// writing fails. A list that would load back differently is refused before anything is written,
// with the Exception of unsavableRowMessage.
void WriteListFile(const CellStore &cells, const QByteArray &path, FileSystem &fs);

// The text that WriteListFile writes for cells, refused as WriteListFile refuses it.
QByteArray ListFileText(const CellStore &cells);

// How ReadListFile reads a list.
struct ListReading
{
    // A FIFO waits for its writer (the command line, as md5sum does); otherwise a FIFO that has
    // none reads as an empty list at once.
    bool awaitWriter = false;
    // The most memory, in bytes, that the rows may take before reading stops with ListTooLarge;
    // 0: defaultListMemoryBound(); negative: no bound.
    qint64 memoryBound = 0;
};

// Half of the memory the process may still take (availableMemory), or -1 when that is unknown.
qint64 defaultListMemoryBound();

// What a row takes in the cell store beyond the bytes of its cells, as measured on a million
// rows (its block's length bytes and the allocator's share, its slot in the rows, the batch).
constexpr qint64 RowMemory = 64;

// Adds one data row per line of the file at path, from row 1 on, joining each name to the list
// file's folder. Rows read before a failure stay. A character device that is not a terminal is
// refused at once (CharacterDeviceRefused), and rows that would take more memory than the bound
// of how end the reading with ListTooLarge, a std::bad_alloc.
void ReadListFile(CellStore &cells, const QByteArray &path, FileSystem &fs,
                  const ListReading &how = {});
