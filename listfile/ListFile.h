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

// Adds one data row per line of the file at path, from row 1 on, joining each name to the list
// file's folder. Rows read before a failure stay.
void ReadListFile(CellStore &cells, const QByteArray &path, FileSystem &fs);
