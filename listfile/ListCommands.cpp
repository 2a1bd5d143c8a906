#include "listfile/ListCommands.h"

#include "files/SideFiles.h"
#include "platform/Exception.h"
#include "grid/CellStore.h"
#include "listfile/ListFile.h"
#include "platform/FileDialogs.h"
#include "platform/StatusCodes.h"

#include <QFile>

void SaveAsList(TSaveDialog &dialog, const QString &filter, QByteArray &listFileName,
                const std::function<void()> &enableSave, const CellStore &cells, FileSystem &fs)
{
    dialog.Filter = filter;
    dialog.Title = QStringLiteral("Save List As");
    // Never the current list file: a new list is proposed every time.
    dialog.FileName = QByteArrayLiteral("default.fpt");
    dialog.Options = TOpenOptions(ofOverwritePrompt) | ofPathMustExist;
    if (!dialog.Execute())
        return;
    listFileName = dialog.FileName;
    enableSave();
    WriteListFile(cells.Rows(), listFileName, fs);
}

void SaveList(const QByteArray &listFileName, const std::function<void(int)> &showErr,
              const CellStore &cells, FileSystem &fs)
{
    if (listFileName.isEmpty()) {
        showErr(StatusCode::NoListFile);
        return;
    }
    WriteListFile(cells.Rows(), listFileName, fs);
}

void LoadList(TOpenDialog &dialog, const QString &filter, CellStore &cells, FileSystem &fs)
{
    dialog.Filter = filter;
    dialog.Title = QStringLiteral("Load Files From List");
    dialog.Options = TOpenOptions(ofPathMustExist) | ofFileMustExist;
    if (!dialog.Execute())
        return;
    LoadListFile(dialog.FileName, cells, fs);
}

void LoadListFile(const QByteArray &path, CellStore &cells, FileSystem &fs)
{
    cells.Clear();
    cells.SetRowCount(2);
    WriteHeaderRow(cells);
    ReadListIntoGrid(cells, path, fs);
    // A save in place that was cut short (a crash, a kill) may have left the list half written;
    // the copy it made of the list before holds all of it, until the user restores or deletes it.
    const QByteArrayList copies = unfinishedSaveCopies(path, fs);
    if (!copies.isEmpty())
        throw Exception(QFile::decodeName(unfinishedSaveText(copies)));
}

void ReadListIntoGrid(CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    ListRows rows = cells.Rows();
    try {
        ReadListFile(rows, path, fs);
    } catch (...) {
        cells.SetRows(1, rows);
        throw;
    }
    cells.SetRows(1, rows);
}
