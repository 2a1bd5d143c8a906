#pragma once

#include <QByteArray>
#include <QString>
#include <QByteArrayList>

#include <optional>

class FileSystem;
class ListRows;

// The fingerprint list file: one line per data row, the Fingerprint cell, "+", the File Name
// cell's name after its folder (at most 255 bytes) and CR LF. Cells are written and read as the
// bytes they hold. Input/output failures throw EInOutError; a row that a list cannot keep throws
// Exception before anything is written.

// Rows are counted from 1 in messages, as the grid shows them.

// Why the first row that would not load back as the same two cells cannot be saved, or nothing
// when every row can: a "+", CR or 0x1A in the fingerprint, a CR or 0x1A in the stored name.
// "Cannot save row 3: its file name holds a line break, which a list file cannot keep".
std::optional<QString> unsavableRowMessage(const ListRows &rows);

// Replaces the file at path with rows; the previous file stays as it was when writing fails. A
// list that would load back differently is refused before anything is written, with the
// Exception of unsavableRowMessage.
void WriteListFile(const ListRows &rows, const QByteArray &path, FileSystem &fs);

// The text that WriteListFile writes for rows, refused as WriteListFile refuses it.
QByteArray ListFileText(const ListRows &rows);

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

// What a row is counted as taking beyond the bytes of its cells; above what a million rows were
// measured to take (their block's length bytes and the allocator's share, their slots).
constexpr qint64 RowMemory = 64;

// Reads the file at path into rows as a grid grows by one row per line: row i takes line i's
// fingerprint and its name joined to the list file's folder, the first row keeps its Status cell,
// and the rows after the last line go. A row is made before its line is read, so after a failure
// the rows read stay, followed by the row of the failed line (as it stood, or empty). A file
// without a line leaves the rows as they were. A character device that is not a terminal is
// refused at once (CharacterDeviceRefused), and rows that would take more memory than the bound
// of how end the reading with ListTooLarge, a std::bad_alloc.
void ReadListFile(ListRows &rows, const QByteArray &path, FileSystem &fs,
                  const ListReading &how = {});

// What Load and the command line say of the copies that unfinished saves of a list left beside
// it (unfinishedSaveCopies): that the list may be incomplete, where the whole old list is, and
// what the user may do about it. The copies' paths stand in it as their bytes.
QByteArray unfinishedSaveText(const QByteArrayList &copies);
