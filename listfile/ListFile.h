#pragma once

#include <QByteArray>

class CellStore;
class FileSystem;

// The fingerprint list file: one line per data row, the Fingerprint cell, "+", the File Name
// cell's name after its folder (at most 255 bytes) and CR LF. Cells are written and read as the
// bytes they hold. Failures throw EInOutError.

// Replaces the file at path with the data rows of cells; the previous file stays as it was when
// writing fails.
void WriteListFile(const CellStore &cells, const QByteArray &path, FileSystem &fs);

// Adds one data row per line of the file at path, from row 1 on, joining each name to the list
// file's folder. Rows read before a failure stay.
void ReadListFile(CellStore &cells, const QByteArray &path, FileSystem &fs);
