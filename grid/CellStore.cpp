#include "grid/CellStore.h"

#include "grid/CellKinds.h"
#include "platform/PathText.h"
#include "grid/RowSort.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The length of the UTF-8 sequence that a byte begins; 1 for a byte that begins none.
qsizetype sequenceLength(unsigned char byte)
{
    if (byte >= 0xf8 || byte < 0xc0)
        return 1;
    return byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
}

// A cell as the grid shows it: whole, or its first ShownBytes bytes and "…", cut before a UTF-8
// sequence that would not end within them.
QString shownCell(QByteArrayView cell)
{
    if (cell.size() <= CellStore::ShownBytes)
        return decodedCell(cell);
    qsizetype end = CellStore::ShownBytes;
    qsizetype lead = end - 1;
    while (lead > end - 4 && (static_cast<unsigned char>(cell[lead]) & 0xc0) == 0x80)
        --lead;
    if (lead + sequenceLength(static_cast<unsigned char>(cell[lead])) > end)
        end = lead;
    return decodedCell(cell.first(end)) + QChar(0x2026);
}

// The data cells of one column, for the row sort.
class ColumnOfRows final : public SortColumn
{
public:
    ColumnOfRows(const ListRows &rows, const std::vector<ListRows::Row> &blocks, int col)
        : m_rows(rows), m_blocks(blocks), m_col(col)
    {}

    size_t size() const override { return m_blocks.size(); }
    QByteArrayView cell(size_t i) const override { return m_rows.cell(qsizetype(i), m_col); }
    void prefetch(size_t i) const override
    {
        // At a million rows nearly every row is a cache miss; the sort asks a little ahead.
        const char *row = m_blocks[i].get();
        __builtin_prefetch(row);
        __builtin_prefetch(row + 64);
    }

private:
    const ListRows &m_rows;
    const std::vector<ListRows::Row> &m_blocks;
    int m_col;
};

} // namespace

void WriteHeaderRow(CellStore &cells)
{
    cells.SetCells(StatusColumn, 0, QByteArrayLiteral("Status"));
    cells.SetCells(FingerprintColumn, 0, QByteArrayLiteral("Fingerprint"));
    cells.SetCells(FileNameColumn, 0, QByteArrayLiteral("File Name"));
}

CellStore::CellStore(QObject *parent) : QAbstractTableModel(parent)
{
    m_rows.resize(1);
}

bool CellStore::contains(int col, int row) const
{
    return col >= 0 && col < ColCount && row >= 0 && row < RowCount();
}

QByteArrayView CellStore::cell(int col, int row) const
{
    return row == 0 ? QByteArrayView(m_header[size_t(col)]) : m_rows.cell(row - 1, col);
}

QByteArray CellStore::Cells(int col, int row) const
{
    return CellView(col, row).toByteArray();
}

QByteArrayView CellStore::CellView(int col, int row) const
{
    return contains(col, row) ? cell(col, row) : QByteArrayView();
}

void CellStore::SetCells(int col, int row, const QByteArray &text)
{
    if (!contains(col, row))
        return;
    if (row == 0) {
        m_header[size_t(col)] = text;
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    m_rows.setCell(row - 1, col, text);
    if (col == StatusColumn && !m_tipOf.empty() && m_tipOf[size_t(row)] != 0) {
        m_tipOf[size_t(row)] = 0;
        cellChanged(row, col, Changed::TextAndTip);
    } else {
        cellChanged(row, col, Changed::Text);
    }
}

void CellStore::cellChanged(int row, int col, Changed what)
{
    if (m_deferring > 0) {
        if (m_firstDeferred == 0 || row < m_firstDeferred)
            m_firstDeferred = row;
        m_lastDeferred = std::max(m_lastDeferred, row);
        return;
    }
    const QModelIndex changed = index(row - 1, col);
    switch (what) {
    case Changed::Text:
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
        break;
    case Changed::TextAndTip:
        emit dataChanged(
            changed, changed,
            {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
        break;
    case Changed::Tip:
        emit dataChanged(changed, changed, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
        break;
    }
}

CellStore::DeferredChanges::~DeferredChanges()
{
    CellStore &cells = m_cells;
    if (--cells.m_deferring > 0 || cells.m_firstDeferred == 0)
        return;
    // Rows removed meanwhile are gone from the range.
    const int first = cells.m_firstDeferred;
    const int last = std::min(cells.m_lastDeferred, cells.RowCount() - 1);
    cells.m_firstDeferred = cells.m_lastDeferred = 0;
    if (first <= last)
        emit cells.dataChanged(
            cells.index(first - 1, 0), cells.index(last - 1, ColCount - 1),
            {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

int CellStore::RowCount() const
{
    return int(m_rows.size()) + 1;
}

void CellStore::SetRowCount(int rows)
{
    rows = std::max(rows, 1);
    const int old = RowCount();
    if (rows > old) {
        // Grows geometrically, so that a list grown a few rows at a time costs linear time; and
        // before the model announces anything, since it may throw.
        reserveRows(size_t(rows));
        beginInsertRows({}, old - 1, rows - 2);
        resizeRows(size_t(rows));
        endInsertRows();
    } else if (rows < old) {
        beginRemoveRows({}, rows - 1, old - 2);
        resizeRows(size_t(rows));
        endRemoveRows();
    }
}

void CellStore::reserveRows(size_t rows)
{
    std::vector<ListRows::Row> &blocks = m_rows.m_rows;
    if (rows - 1 > blocks.capacity())
        blocks.reserve(std::max(rows - 1, 2 * blocks.capacity()));
    if (!m_tipOf.empty() && rows > m_tipOf.capacity())
        m_tipOf.reserve(std::max(rows, 2 * m_tipOf.capacity()));
}

// Only after reserveRows(rows) when growing: then nothing here throws.
void CellStore::resizeRows(size_t rows)
{
    std::vector<ListRows::Row> &blocks = m_rows.m_rows;
    blocks.resize(rows - 1);
    if (!m_tipOf.empty())
        m_tipOf.resize(rows);
    if (blocks.capacity() / 2 > blocks.size()) {
        blocks.shrink_to_fit();
        m_tipOf.shrink_to_fit();
    }
}

void CellStore::SetRows(int firstRow, ListRows &batch)
{
    firstRow = std::clamp(firstRow, 1, RowCount());
    if (firstRow == 1 && batch.m_rows.size() + 1 >= size_t(RowCount())) {
        replaceRows(batch);
        return;
    }
    const size_t first = size_t(firstRow);
    const size_t old = size_t(RowCount());
    const size_t count = first + batch.m_rows.size();
    reserveRows(count); // the one step that may throw, before anything changes

    std::vector<ListRows::Row> &blocks = m_rows.m_rows;
    const size_t overwritten = std::min(old, count) - first;
    for (size_t i = 0; i < overwritten; ++i) {
        blocks[first - 1 + i] = std::move(batch.m_rows[i]);
        if (!m_tipOf.empty())
            m_tipOf[first + i] = 0;
    }
    if (overwritten > 0)
        emit dataChanged(index(firstRow - 1, 0), index(int(first + overwritten) - 2, ColCount - 1),
                         {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    if (count > old) {
        beginInsertRows({}, int(old) - 1, int(count) - 2);
        resizeRows(count);
        std::move(batch.m_rows.begin() + qsizetype(overwritten), batch.m_rows.end(),
                  blocks.begin() + qsizetype(old - 1));
        endInsertRows();
    } else if (count < old) {
        beginRemoveRows({}, int(count) - 1, int(old) - 2);
        resizeRows(count);
        endRemoveRows();
    }
    batch.m_rows.clear();
}

// Every data row becomes the batch's, and there are at least as many as before: its vector is
// taken whole, so that a million rows never stand in two vectors at once. As with SetRows, the
// rows there were change first and the rest are inserted after them.
void CellStore::replaceRows(ListRows &batch)
{
    std::vector<ListRows::Row> &blocks = m_rows.m_rows;
    std::vector<ListRows::Row> &taken = batch.m_rows;
    const size_t old = blocks.size();
    const size_t count = taken.size();
    if (!m_tipOf.empty())
        m_tipOf.reserve(count + 1); // the one step that may throw, before anything changes

    // The rows there were take their new cells; the batch keeps the old ones meanwhile.
    for (size_t i = 0; i < old; ++i) {
        blocks[i].swap(taken[i]);
        if (!m_tipOf.empty())
            m_tipOf[i + 1] = 0;
    }
    if (old > 0)
        emit dataChanged(index(0, 0), index(int(old) - 1, ColCount - 1),
                         {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    if (count > old)
        beginInsertRows({}, int(old), int(count) - 1);
    blocks.swap(taken);
    for (size_t i = 0; i < old; ++i)
        blocks[i].swap(taken[i]);
    if (!m_tipOf.empty())
        m_tipOf.resize(count + 1);
    if (count > old)
        endInsertRows();
    taken.clear(); // the rows that were
}

void CellStore::Clear()
{
    m_header = {};
    for (ListRows::Row &row : m_rows.m_rows)
        row.reset();
    const bool hadTips = !m_tipOf.empty();
    m_tipOf = {};
    m_tipTexts.clear();
    m_tipIndex.clear();
    emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
    if (RowCount() > 1) {
        QList<int> roles = {Qt::DisplayRole, Qt::EditRole};
        if (hadTips)
            roles << Qt::ToolTipRole;
        emit dataChanged(index(0, 0), index(RowCount() - 2, ColCount - 1), roles);
    }
}

QString CellStore::StatusTip(int row) const
{
    if (row < 1 || size_t(row) >= m_tipOf.size())
        return {};
    const quint32 tip = m_tipOf[size_t(row)];
    return tip == 0 ? QString() : m_tipTexts.at(qsizetype(tip) - 1);
}

void CellStore::SetStatusTip(int row, const QString &tip)
{
    if (row < 1 || row >= RowCount())
        return;
    quint32 tipIndex = 0;
    if (!tip.isEmpty()) {
        tipIndex = m_tipIndex.value(tip);
        if (tipIndex == 0) {
            m_tipTexts.append(tip);
            tipIndex = quint32(m_tipTexts.size());
            m_tipIndex.insert(tip, tipIndex);
        }
    }
    if (m_tipOf.empty()) {
        if (tipIndex == 0)
            return;
        m_tipOf.resize(size_t(RowCount()));
    }
    if (m_tipOf[size_t(row)] == tipIndex)
        return;
    m_tipOf[size_t(row)] = tipIndex;
    cellChanged(row, StatusColumn, Changed::Tip);
}

void CellStore::SortRows(int col, Qt::SortOrder order)
{
    if (col < 0 || col >= ColCount || RowCount() < 3)
        return;

    // Everything that may fail runs before the layout change begins, so a failure leaves the
    // rows as they were.
    std::vector<ListRows::Row> &blocks = m_rows.m_rows;
    const std::vector<quint32> sorted = sortedOrder(ColumnOfRows(m_rows, blocks, col), order);
    std::vector<int> newRow(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        newRow[sorted[i]] = int(i);
    std::vector<ListRows::Row> rows;
    rows.reserve(blocks.size());
    std::vector<quint32> tips;
    if (!m_tipOf.empty()) {
        tips.reserve(m_tipOf.size());
        tips.push_back(0);
        for (quint32 from : sorted)
            tips.push_back(m_tipOf[from + 1]);
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + 16 < sorted.size())
            __builtin_prefetch(&blocks[sorted[i + 16]]);
        rows.push_back(std::move(blocks[sorted[i]]));
    }
    blocks.swap(rows);
    m_tipOf.swap(tips);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(index.isValid() ? this->index(newRow[size_t(index.row())], index.column())
                                  : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CellStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount() - 1;
}

int CellStore::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CellStore::data(const QModelIndex &index, int role) const
{
    // The tool tip is also what assistive technology reads as the cell's description.
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        if (index.column() != StatusColumn ||
            !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const QString tip = StatusTip(index.row() + 1);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The editor gets the whole cell, whatever its length; only the display is cut short.
    if (role == Qt::EditRole)
        return decodedCell(cell(index.column(), index.row() + 1));
    if (role != Qt::DisplayRole)
        return {};
    return shownCell(cell(index.column(), index.row() + 1));
}

bool CellStore::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row() + 1;
    const QString text = value.toString();
    // An editor hands back the text it was given whenever the current cell moves; bytes that do
    // not decode cleanly stay as they are unless the text really changed.
    if (text == decodedCell(cell(index.column(), row)))
        return true;
    SetCells(index.column(), row, pathFromText(text));
    return true;
}

Qt::ItemFlags CellStore::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QVariant CellStore::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole || section < 0 || section >= ColCount)
        return {};
    return decodedCell(cell(section, 0));
}
