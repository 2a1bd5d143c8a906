#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

// The columns of a fingerprint list.
enum ListColumn { StatusColumn = 0, FingerprintColumn = 1, FileNameColumn = 2 };

class CellStore;

// The rows of a fingerprint list, counted from 0: each a status, a fingerprint and a file name,
// held as the bytes they are, so a name reaches the file system unchanged. A plain value for the
// list file and the command-line program; CellStore shows the same rows in the window.
class ListRows
{
public:
    static constexpr int ColumnCount = 3;

    ListRows() = default;
    ListRows(const ListRows &other);
    ListRows &operator=(const ListRows &other);
    ListRows(ListRows &&) noexcept = default;
    ListRows &operator=(ListRows &&) noexcept = default;

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    // The cell (row, col) without a copy, valid until the rows change; outside the rows, empty.
    QByteArrayView cell(qsizetype row, int col) const;
    // Ignored outside the rows.
    void setCell(qsizetype row, int col, QByteArrayView text);

    void append(QByteArrayView status, QByteArrayView fingerprint, QByteArrayView fileName);
    // Rows added at the end are empty.
    void resize(qsizetype rows);
    void reserve(qsizetype rows) { m_rows.reserve(size_t(rows)); }
    void clear() { m_rows.clear(); }

    // A row keeps its three cells in one block: their lengths (LEB128), then their bytes. A row
    // whose cells are all empty has no block. One allocation per row keeps a million rows small.
    using Row = std::unique_ptr<char[]>;

private:
    friend class CellStore; // moves whole blocks in and out without repacking them
    std::vector<Row> m_rows;
};
