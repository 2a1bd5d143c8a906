/*
 * Shows a TSortGrid to assistive technology as a table of cells, column headers and row numbers.
 * Qt asks gridFactory for a grid's interface and gets a GridTable, which numbers its children row
 * by row and makes a GridPlace for a child when one is first asked for. Each GridPlace is
 * registered in Qt's accessibility cache, and GridTable remembers its id under the child index, so
 * later requests for that child find the same interface. Places hold no cell content: text,
 * position and state come from the grid at each call. When the model is reset or rows come or go,
 * modelChange drops the places that no longer stand for the same row. installGridAccessibility
 * must run before a grid's interface is first asked for, since Qt keeps the interface it has made
 * for an object.
 */
#include "grid/GridAccessible.h"

#include "grid/TSortGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

// The children of the table form a grid of (rows + 1) x (columns + 1) places: the header row
// first, and in each row first the row's number (the row header, hidden in our grid), as the
// view counts them when it says which child has the focus or was selected. Place (-1, -1) is the
// corner above the row numbers.
struct Place
{
    int row = -1; // -1: the header row
    int col = -1; // -1: the row numbers

    // Looks only at the signs, not at whether the grid still has such a row and column; holds()
    // answers that.
    bool isCell() const { return row >= 0 && col >= 0; }
};

// A grid without a model counts 0 rows and 0 columns, which leaves the corner (-1, -1) as its one
// place.
int dataRows(const TSortGrid *grid)
{
    return grid->model() ? grid->model()->rowCount() : 0;
}

int columns(const TSortGrid *grid)
{
    return grid->model() ? grid->model()->columnCount() : 0;
}

// The + 1 on row and column makes room for the header row and the row numbers. With three columns
// a row takes 4 numbers: the corner is 0, the column headers are 1 to 3, row 0 has number 4 and
// cells 5 to 7, and cell (2, 1) is 3 * 4 + 1 + 1 = 14.
int childIndex(const TSortGrid *grid, Place place)
{
    return (place.row + 1) * (columns(grid) + 1) + place.col + 1;
}

// The place of child index, if the grid has it now.
std::optional<Place> placeOf(const TSortGrid *grid, int index)
{
    const int perRow = columns(grid) + 1;
    // The check has to come before the division: with three columns, index -1 would give row -1
    // and column -2, which is no place at all.
    if (index < 0 || index >= (dataRows(grid) + 1) * perRow)
        return std::nullopt;
    // The inverse of childIndex: with three columns, 14 / 4 - 1 is row 2 and 14 % 4 - 1 is column
    // 1.
    return Place{index / perRow - 1, index % perRow - 1};
}

// Accepts -1 for either number, so headers, row numbers and the corner pass as well as cells. The
// counts are read at each call, so a place can stop being held when rows are removed.
bool holds(const TSortGrid *grid, Place place)
{
    return place.row >= -1 && place.row < dataRows(grid) && place.col >= -1 &&
           place.col < columns(grid);
}

// Whether the keyboard is in the grid: on the grid itself or in its cell editor.
bool hasKeyboard(const TSortGrid *grid)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == grid || grid->isAncestorOf(focus));
}

// One place of the grid. It keeps the grid through a guarded pointer and its place by number,
// never a model index or another interface, and reads every answer from the grid when asked: a
// sort, a new list or a grid that is gone leaves it at worst invalid, never dangling.
class GridPlace final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridPlace(TSortGrid *grid, Place place) : m_grid(grid), m_place(place) {}

    bool isValid() const override { return m_grid && holds(m_grid, m_place); }
    // No QObject stands behind a place, so Qt's cache cannot tie its lifetime to one; GridTable
    // removes it by id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_grid ? m_grid->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface *parent() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        // The model is null only for the corner, since without a model holds() refuses every other
        // place; the corner's branch below does not touch it.
        const QAbstractItemModel *model = m_grid->model();
        if (m_place.isCell()) {
            const QModelIndex index = model->index(m_place.row, m_place.col);
            if (t == QAccessible::Name || t == QAccessible::Value)
                return index.data(Qt::DisplayRole).toString();
            if (t == QAccessible::Description)
                return index.data(Qt::AccessibleDescriptionRole).toString();
            return {};
        }
        if (t != QAccessible::Name)
            return {};
        if (m_place.row < 0 && m_place.col >= 0)
            return model->headerData(m_place.col, Qt::Horizontal).toString();
        if (m_place.row >= 0)
            return QString::number(m_place.row + 1); // the row's number, counted from 1
        // Only the corner is left here; its name serves as the heading of the row numbers.
        return QStringLiteral("Row");
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        // Headers and row numbers ignore writes. The model gets the text under its default role,
        // the edit role, just as from the cell editor.
        if (isValid() && m_place.isCell() && (t == QAccessible::Name || t == QAccessible::Value))
            m_grid->model()->setData(m_grid->model()->index(m_place.row, m_place.col), text);
    }

    QRect rect() const override
    {
        if (!isValid() || m_place.col < 0)
            return {};
        // The section's position is relative to the header's own viewport and turns negative when
        // the grid is scrolled sideways, so it is mapped through that viewport and not through the
        // one of the cells.
        if (m_place.row < 0) {
            const QHeaderView *header = m_grid->horizontalHeader();
            const QRect section(header->sectionViewportPosition(m_place.col), 0,
                                header->sectionSize(m_place.col), header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        const QRect cell = m_grid->visualRect(m_grid->model()->index(m_place.row, m_place.col));
        return QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::Role role() const override
    {
        // Needs no validity check, because it reads only the place's numbers and never the grid.
        if (m_place.isCell())
            return QAccessible::Cell;
        return m_place.row < 0 ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Must come first: everything below uses the grid, which may be gone by now.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (m_place.col < 0) {
            state.invisible = true; // the row numbers are not shown
            return state;
        }
        const QRect shown = m_grid->viewport()->rect();
        if (m_place.row < 0) {
            const QHeaderView *header = m_grid->horizontalHeader();
            const int left = header->sectionViewportPosition(m_place.col);
            // A section that merely touches the left edge is out of sight: 100 wide at -100 ends
            // at 0 and is offscreen, while at -99 one pixel still shows.
            state.offscreen = left + header->sectionSize(m_place.col) <= 0 ||
                              left >= header->viewport()->width();
            return state;
        }
        const QModelIndex index = m_grid->model()->index(m_place.row, m_place.col);
        state.offscreen = !m_grid->visualRect(index).intersects(shown);
        state.focusable = true;
        state.selectable = true;
        state.editable = true;
        state.selected = isSelected();
        // The same two conditions as in GridTable::focusChild, so the cell given as the focus
        // child also reports itself focused.
        state.focused = index == m_grid->currentIndex() && hasKeyboard(m_grid);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Headers and row numbers do not offer the cell interface. The static_cast matters because
        // the caller takes the void pointer as exactly that base class, whose address differs from
        // that of the QAccessibleInterface part.
        if (type == QAccessible::TableCellInterface && m_place.isCell())
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface, for the cells of the data rows
    bool isSelected() const override
    {
        return isValid() && m_place.isCell() && m_grid->selectionModel() &&
               m_grid->selectionModel()->isSelected(
                   m_grid->model()->index(m_place.row, m_place.col));
    }
    // Defined after GridTable, since it needs placeAt.
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_place.col; }
    int rowIndex() const override { return m_place.row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    Place place() const { return m_place; }
    const TSortGrid *grid() const { return m_grid; }

private:
    QPointer<TSortGrid> m_grid;
    // Never changes, so after a sort the same interface speaks for whichever row now stands at
    // this number.
    Place m_place;
};

// The grid as a table. The interfaces of its places live in Qt's accessibility cache, which the
// AT-SPI bridge reads them from by number; this one remembers only their numbers and lets them
// go when their rows go, and with the grid.
class GridTable final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridTable(TSortGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

    // The places are in Qt's cache and not owned through m_places, so each must be deleted by id
    // or it would outlive the table.
    ~GridTable() override
    {
        for (const QAccessible::Id id : std::as_const(m_places))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because gridFactory builds a GridTable only for an object that is a
    // TSortGrid.
    TSortGrid *grid() const { return static_cast<TSortGrid *>(widget()); }

    // The interface of a place the grid has now.
    QAccessibleInterface *placeAt(Place place) const
    {
        if (!holds(grid(), place))
            return nullptr;
        const int key = childIndex(grid(), place);
        if (const auto found = m_places.constFind(key); found != m_places.cend()) {
            // Qt's cache may no longer know the id; then a new interface is made below and its id
            // replaces the old one under the same key.
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(*found))
                return known;
        }
        auto *created = new GridPlace(grid(), place);
        // An interface made with new must be registered exactly once: that hands it to the cache,
        // which deletes it later, and gives it the id by which it can be found. m_places is
        // mutable because const queries such as child() come through here.
        m_places.insert(key, QAccessible::registerAccessibleInterface(created));
        return created;
    }

    // Lets the places of the rows from firstRow on go.
    void dropRowsFrom(int firstRow)
    {
        // Walks the remembered places, not the rows, so the cost depends on how many places were
        // asked for. With three columns, firstRow 2 keeps keys 0 to 11 and drops those from 12 on;
        // firstRow -1 drops the headers too.
        for (auto it = m_places.begin(); it != m_places.end();) {
            const std::optional<Place> place = placeOfKey(it.key());
            if (place && place->row < firstRow) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            // erase returns the next entry, so only the branch that keeps a place advances the
            // iterator itself.
            it = m_places.erase(it);
        }
    }

    // QAccessibleInterface
    int childCount() const override { return (dataRows(grid()) + 1) * (columns(grid()) + 1); }

    QAccessibleInterface *child(int index) const override
    {
        const std::optional<Place> place = placeOf(grid(), index);
        return place ? placeAt(*place) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *place = dynamic_cast<const GridPlace *>(child);
        // A null or foreign interface fails the cast, and a place of another grid or of a removed
        // row has no number here.
        if (!place || place->grid() != grid() || !place->isValid())
            return -1;
        return childIndex(grid(), place->place());
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        const QHeaderView *header = grid()->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(global);
        if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
            // Gives -1 to the right of the last section, where there is no header to return.
            const int col = header->logicalIndexAt(inHeader.x());
            return col >= 0 ? placeAt({-1, col}) : nullptr;
        }
        const QPoint inCells = grid()->viewport()->mapFromGlobal(global);
        if (!grid()->viewport()->rect().contains(inCells))
            return nullptr;
        const QModelIndex index = grid()->indexAt(inCells);
        return index.isValid() ? placeAt({index.row(), index.column()}) : nullptr;
    }

    // The current cell, when the grid holds the keyboard; the grid itself when it has no rows.
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        if (!current.isValid() || !hasKeyboard(grid()))
            return nullptr;
        return placeAt({current.row(), current.column()});
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }

    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // placeAt would take -1 for a header or a row number, so negative numbers are refused
        // here; numbers too large are refused by holds().
        return row >= 0 && column >= 0 ? placeAt({row, column}) : nullptr;
    }

    // Counts the selected indexes without making an interface for each, unlike selectedCells.
    int selectedCellCount() const override { return int(selectedIndexes().size()); }

    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : selectedIndexes())
            if (QAccessibleInterface *cell = placeAt({index.row(), index.column()}))
                cells.append(cell);
        return cells;
    }

    QString columnDescription(int column) const override
    {
        return grid()->model() ? grid()->model()->headerData(column, Qt::Horizontal).toString()
                               : QString();
    }
    QString rowDescription(int row) const override
    {
        return row >= 0 && row < dataRows(grid()) ? QString::number(row + 1) : QString();
    }

    int columnCount() const override { return columns(grid()); }
    int rowCount() const override { return dataRows(grid()); }

    // Qt lists a column here only if all of its rows are selected, and in selectedRows a row only
    // if all of its columns are; single selected cells show up in neither.
    QList<int> selectedColumns() const override
    {
        QList<int> selected;
        if (const QItemSelectionModel *selection = grid()->selectionModel())
            for (const QModelIndex &index : selection->selectedColumns())
                selected.append(index.column());
        return selected;
    }
    QList<int> selectedRows() const override
    {
        QList<int> selected;
        if (const QItemSelectionModel *selection = grid()->selectionModel())
            for (const QModelIndex &index : selection->selectedRows())
                selected.append(index.row());
        return selected;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }

    bool isColumnSelected(int column) const override
    {
        const QItemSelectionModel *selection = grid()->selectionModel();
        return selection && selection->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override
    {
        const QItemSelectionModel *selection = grid()->selectionModel();
        return selection && selection->isRowSelected(row);
    }

    // Selecting a line replaces the whole selection, while unselecting takes away only that line.
    // The -1 marks the direction that selectLine is to span in full.
    bool selectRow(int row) override { return selectLine(row, -1, QItemSelectionModel::ClearAndSelect); }
    bool selectColumn(int column) override
    {
        return selectLine(-1, column, QItemSelectionModel::ClearAndSelect);
    }
    bool unselectRow(int row) override { return selectLine(row, -1, QItemSelectionModel::Deselect); }
    bool unselectColumn(int column) override
    {
        return selectLine(-1, column, QItemSelectionModel::Deselect);
    }

    // Qt calls this through the table interface when the view reports a model change. Changed cell
    // contents need nothing here, since the places read their text when asked.
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        switch (event->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::ModelReset:
            // -1 is the header row, so every place goes.
            dropRowsFrom(-1);
            break;
        // Places above the change keep their interfaces. Taking at least 0 as the first row spares
        // the column headers, which do not move when rows do.
        case QAccessibleTableModelChangeEvent::RowsInserted:
        case QAccessibleTableModelChangeEvent::RowsRemoved:
            // The rows below move: their places show other rows now, or none.
            dropRowsFrom(std::max(event->firstRow(), 0));
            break;
        default:
            break;
        }
    }

private:
    // Has no bounds check, unlike placeOf: after a removal a remembered key may lie past the last
    // row, and it still gives the row it was made for as long as the column count is the same.
    std::optional<Place> placeOfKey(int key) const
    {
        const int perRow = columns(grid()) + 1;
        return Place{key / perRow - 1, key % perRow - 1};
    }

    QModelIndexList selectedIndexes() const
    {
        const QItemSelectionModel *selection = grid()->selectionModel();
        return selection ? selection->selectedIndexes() : QModelIndexList();
    }

    // A whole row (col -1) or column (row -1).
    bool selectLine(int row, int col, QItemSelectionModel::SelectionFlags how)
    {
        QItemSelectionModel *selection = grid()->selectionModel();
        const QAbstractItemModel *model = grid()->model();
        // Also refuses selectRow(-1) and selectColumn(-1), which arrive with both numbers
        // negative.
        if (!selection || !model || row >= dataRows(grid()) || col >= columns(grid()) ||
            (row < 0 && col < 0))
            return false;
        // The open direction runs from end to end: column 1 of a grid of 5 rows becomes the range
        // (0, 1) to (4, 1).
        const QModelIndex first = model->index(row < 0 ? 0 : row, col < 0 ? 0 : col);
        const QModelIndex last = model->index(row < 0 ? dataRows(grid()) - 1 : row,
                                              col < 0 ? columns(grid()) - 1 : col);
        // Catches a column of a grid without rows: its number passes the check above, but the
        // model has no index at row 0.
        if (!first.isValid() || !last.isValid())
            return false;
        selection->select(QItemSelection(first, last), how);
        return true;
    }

    // child index -> the place's interface in Qt's cache
    mutable QHash<int, QAccessible::Id> m_places;
};

QList<QAccessibleInterface *> GridPlace::columnHeaderCells() const
{
    if (!isValid() || !m_place.isCell())
        return {};
    // Asking the table for the header, rather than making a new GridPlace, gives the same
    // interface that the table hands out as its child.
    auto *table = dynamic_cast<GridTable *>(QAccessible::queryAccessibleInterface(m_grid));
    QAccessibleInterface *header = table ? table->placeAt({-1, m_place.col}) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

// Qt asks with the object's own class name and then with those of its base classes, so a class
// derived from TSortGrid also arrives here under this name. A null answer lets Qt try its other
// factories. The interface returned passes to Qt's cache.
QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TSortGrid"))
        if (auto *grid = qobject_cast<TSortGrid *>(object))
            return new GridTable(grid);
    return nullptr;
}

} // namespace

void installGridAccessibility()
{
    // The variable exists only for its initializer, which runs on the first call, so calling the
    // function again installs nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
