#include "grid/TSortGrid.h"

#include "grid/CellStore.h"
#include "platform/CursorGuard.h"
#include "platform/ErrorBox.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>

namespace {

constexpr int RowHeight = 24;

// Cells drawn left and top aligned, edited in a plain line edit whose text reaches the cell with
// every keystroke: a command started from the menu reads what the user sees, although the editor
// never lost the focus.
class CellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(std::numeric_limits<int>::max()); // the default 32767 would cut
        // A drop is the window's to take (files make a list), never text typed into a cell.
        editor->setAcceptDrops(false);
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor] { emit const_cast<CellDelegate *>(this)->commitData(editor); });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Our own keystroke coming back from the cell: setting the text again would move the
        // cursor to the end.
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (edit && edit->text() == index.data(Qt::EditRole).toString())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Tab moves the focus on, not to the next cell.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    }
};

} // namespace

TSortGrid::TSortGrid(CellStore *cells, ErrorBox &errors, QWidget *parent)
    : QTableView(parent), m_cells(cells), m_errors(errors)
{
    setModel(cells);
    setItemDelegate(new CellDelegate(this));

    setSelectionBehavior(SelectItems);
    setSelectionMode(ContiguousSelection);
    setEditTriggers(AllEditTriggers);
    setTabKeyNavigation(false);
    setSortingEnabled(false); // we sort on a button release, not Qt on a click
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(RowHeight);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView *columns = horizontalHeader();
    columns->setFixedHeight(RowHeight); // the header is row 0, as high as every other row
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Not clickable: a click would select the column, and right-click means sort descending.
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setContextMenuPolicy(Qt::PreventContextMenu);
    columns->viewport()->installEventFilter(this);
    connect(columns, &QHeaderView::sectionResized, this, &TSortGrid::columnResized);
}

// Every change of a column's width is reported: one made by SetColWidths from there, one made
// while a mouse button is down on the header (a drag) when the button comes up, any other (Qt
// fitting a column to its contents on a divider double-click) at once.
void TSortGrid::columnResized()
{
    if (m_settingWidth)
        return;
    if (m_headerPressed)
        m_resizedByDrag = true;
    else
        emit ColumnWidthsChanged();
}

int TSortGrid::ColWidths(int col) const
{
    return columnWidth(col);
}

void TSortGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= horizontalHeader()->count())
        return;
    const int old = columnWidth(col);
    {
        const QScopedValueRollback setting(m_settingWidth, true);
        setColumnWidth(col, std::max(width, 0));
    }
    if (columnWidth(col) != old)
        emit ColumnWidthsChanged();
}

bool TSortGrid::editedOnlyOnRequest(const QModelIndex &index) const
{
    return m_cells->CellView(index.column(), index.row() + 1).size() > AlwaysEditedBytes;
}

bool TSortGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == CurrentChanged && index.isValid() && editedOnlyOnRequest(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

// A current change opens the editor (an edit trigger); so does the focus coming to the grid, as
// when Enter closes the editor or the user tabs back into the grid.
void TSortGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (currentIndex().isValid() && state() != EditingState &&
        currentIndex().flags().testFlag(Qt::ItemIsEditable) && !editedOnlyOnRequest(currentIndex()))
        edit(currentIndex());
}

bool TSortGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            headerPressed(static_cast<QMouseEvent *>(event));
        else if (event->type() == QEvent::MouseButtonRelease)
            headerReleased(static_cast<QMouseEvent *>(event));
    }
    return QTableView::eventFilter(watched, event);
}

void TSortGrid::headerPressed(const QMouseEvent *event)
{
    if (m_headerPressed)
        return; // a second button while the first is down
    m_headerPressed = true;
    m_pressOnDivider = onDivider(event->position().toPoint().x());
    m_resizedByDrag = false;
}

void TSortGrid::headerReleased(const QMouseEvent *event)
{
    if (!m_headerPressed)
        return;
    const bool sized = m_resizedByDrag;
    const bool fromDivider = m_pressOnDivider;
    m_headerPressed = m_pressOnDivider = m_resizedByDrag = false;

    if (sized) {
        emit ColumnWidthsChanged();
        return;
    }
    if (fromDivider || !ClickSorting)
        return;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    const QPoint pos = event->position().toPoint();
    if (!horizontalHeader()->viewport()->rect().contains(pos))
        return;
    const int col = horizontalHeader()->logicalIndexAt(pos.x());
    if (col < 0)
        return;
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        sortByClick(col, Qt::AscendingOrder);
    else if (event->button() == Qt::RightButton)
        sortByClick(col, Qt::DescendingOrder);
}

// Within the grip margin of a section's edge, where a press starts sizing a column.
bool TSortGrid::onDivider(int x) const
{
    const QHeaderView *header = horizontalHeader();
    const int col = header->logicalIndexAt(x);
    if (col < 0)
        return false;
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int left = header->sectionViewportPosition(col);
    const int right = left + header->sectionSize(col);
    const bool nearLeft = x < left + grip && header->visualIndex(col) > 0;
    return nearLeft || x > right - grip;
}

void TSortGrid::sortByClick(int col, Qt::SortOrder order)
{
    // No exception may cross the event loop; a failed sort leaves the rows as they were.
    guarded(m_errors, [&] {
        CursorGuard wait;
        m_cells->SortRows(col, order);
    });
}
