#pragma once

#include "rows/ListRows.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The cells of the fingerprint grid: the header row and the list's rows, each three 8-bit texts.
// Row 0 is the header row, rows 1 to RowCount() - 1 are the data rows: row r is Rows()'s row
// r - 1. Cells keep their bytes exactly; only display and editing decode them (as file names are
// decoded), so a name reaches the file system unchanged.
//
// As a Qt model, the header row is the horizontal header and data row r is model row r - 1.
class CellStore : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ColCount = ListRows::ColumnCount;
    // The grid shows at most this many bytes of a cell, then "…": a name of hundreds of megabytes
    // would otherwise be decoded and laid out at every paint. The cell keeps every byte, and its
    // editor holds the whole text.
    static constexpr qsizetype ShownBytes = 4096;

    // Starts with the header row and one empty data row.
    explicit CellStore(QObject *parent = nullptr);

    // Cell (col, row); an out-of-range cell reads as empty and ignores writes.
    QByteArray Cells(int col, int row) const;
    // The same bytes without a copy, for a pass over many rows; valid until the store changes.
    QByteArrayView CellView(int col, int row) const;
    void SetCells(int col, int row, const QByteArray &text);

    int RowCount() const;
    // Rows added at the end are empty; rows removed at the end go with their cells. The header
    // row always stays, so a count below 1 is taken as 1.
    void SetRowCount(int rows);

    // The data rows, as the list file and the command-line program take them.
    const ListRows &Rows() const { return m_rows; }

    // Makes rows firstRow, firstRow + 1, ... (firstRow at most RowCount(), at least 1) the rows
    // of batch, and the row count firstRow + batch.size(): the same rows as SetRowCount and
    // SetCells of each cell would leave, in one insertion or removal, so that a view attached
    // costs the same for a million rows as for one. Rows before firstRow stay. Empties batch.
    void SetRows(int firstRow, ListRows &batch);

    // Empties every cell of every row, the header row included, and drops every tool tip; the
    // row count stays.
    void Clear();

    // While one lives, SetCells and SetStatusTip of data rows announce nothing; when the last one
    // goes, one dataChanged covers every data row written meanwhile. For a command that writes
    // a cell per row, one row after another, while no view paints: a view attached then costs
    // nothing per row.
    class DeferredChanges
    {
    public:
        explicit DeferredChanges(CellStore &cells) : m_cells(cells) { ++m_cells.m_deferring; }
        ~DeferredChanges();
        DeferredChanges(const DeferredChanges &) = delete;
        DeferredChanges &operator=(const DeferredChanges &) = delete;

    private:
        CellStore &m_cells;
    };

    // The tool tip of a data row's Status cell: why the row is marked as it is. Not a cell: no
    // list file holds it. It moves with its row; writing the Status cell, or the row anew,
    // drops it.
    QString StatusTip(int row) const;
    void SetStatusTip(int row, const QString &tip);

    // Sorts the data rows by one column, keeping rows whole and the order of equal rows in both
    // directions. Cells compare as text without regard to case, unless every data cell of the
    // column reads as a number, or every one as a date and time, or every one as a time.
    // Persistent indexes (the view's current cell among them) move with their rows.
    void SortRows(int col, Qt::SortOrder order);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QByteArrayView cell(int col, int row) const;
    bool contains(int col, int row) const;
    void reserveRows(size_t rows);
    void resizeRows(size_t rows);
    void replaceRows(ListRows &batch);
    enum class Changed { Text, TextAndTip, Tip };
    void cellChanged(int row, int col, Changed what);

    std::array<QByteArray, ColCount> m_header;
    ListRows m_rows;         // the data rows
    int m_deferring = 0;     // DeferredChanges alive
    int m_firstDeferred = 0; // the data rows written meanwhile, 0 for none
    int m_lastDeferred = 0;
    // Tool tips: per row 1 + an index into m_tipTexts, 0 for none (the few reasons a row can
    // have are shared by all its rows). Empty while no row has a tip; else one per row of the grid.
    std::vector<quint32> m_tipOf;
    QStringList m_tipTexts;
    QHash<QString, quint32> m_tipIndex; // a text to its number in m_tipOf
};

// Writes the three header texts, "Status", "Fingerprint" and "File Name", into row 0.
void WriteHeaderRow(CellStore &cells);
