#pragma once

#include "digest/MD5Batch.h"
#include "fingerprints/FingerprintText.h"
#include "fingerprints/Verdict.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class CellStore;
class TOpenDialog;

// Select: shows the open dialog for several existing files; on confirm the list becomes one
// empty row per chosen file with its full path in the File Name column.
void SelectFiles(TOpenDialog &dialog, const QString &filter, CellStore &cells);

// What Select does once files are chosen: a fresh list of one empty row per file, in the given
// order, with its path in the File Name column. Files dropped on the window take this road too.
void FillListWithFiles(const QList<QByteArray> &files, CellStore &cells);

// Clear: empties every cell and leaves the header row and one blank row for each file that the
// open dialog returned at its last showing.
void ClearList(const TOpenDialog &dialog, CellStore &cells);

// Generate and Verify digest the files side by side by the batch pass with the given engine, on
// threads threads (0: one per processor) while the calling thread waits; the cells are written
// on the calling thread, row by row in order, each as soon as it and the rows above it are done.

// Generate: writes the fingerprint text of each row's file into its Fingerprint cell, in row
// order; a file that cannot be read gets an empty cell, never a digest-looking text.
void GenerateFingerprints(CellStore &cells, MD5Batch::Engine engine = MD5Batch::Engine::Automatic,
                          int threads = 0);

// Verify: marks each row "OK" when its file's fingerprint text equals the Fingerprint cell byte
// for byte, and "NOK" otherwise, in row order, calling showErr(2) for every "NOK". A file that
// cannot be read is "NOK" whatever the cell holds. A "NOK" Status cell's tool tip says what this
// Verify found, in words that stay true afterwards; an "OK" one has none.
void VerifyFingerprints(CellStore &cells, const std::function<void(int)> &showErr,
                        MD5Batch::Engine engine = MD5Batch::Engine::Automatic, int threads = 0);
