#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CellStore;
class FileSystem;
class TOpenDialog;
class TSaveDialog;

// The Save As, Save and Load commands of the File menu. Failures of the list file propagate:
// EInOutError for input and output, Exception for a row that a list cannot keep.

// Save As: asks for a file, always proposing "default.fpt". Once the user confirms, the chosen
// path becomes listFileName and Save is enabled, before the list is written, so both stand even
// when writing fails.
void SaveAsList(TSaveDialog &dialog, const QString &filter, QByteArray &listFileName,
                const std::function<void()> &enableSave, const CellStore &cells, FileSystem &fs);

// Save: writes the list to listFileName without asking; with no list file yet it shows status
// message StatusCode::NoListFile instead.
void SaveList(const QByteArray &listFileName, const std::function<void(int)> &showErr,
              const CellStore &cells, FileSystem &fs);

// Reads the list at path into the grid's data rows as ReadListFile reads it into rows; the grid
// takes them in one step, also after a failure.
void ReadListIntoGrid(CellStore &cells, const QByteArray &path, FileSystem &fs);

// Load: asks for a list file, resets the grid to its header and one empty row and reads the
// list into it. The current list file and Save stay as they are. When an earlier save of that
// list did not finish, an Exception says so and where the copy of the old list is, once the
// rows are read.
void LoadList(TOpenDialog &dialog, const QString &filter, CellStore &cells, FileSystem &fs);

// What Load does once the list file is chosen: resets the grid to its header and one empty row
// and reads the list at path into it. A list given on the command line takes this road too.
void LoadListFile(const QByteArray &path, CellStore &cells, FileSystem &fs);
