#include "grid/TSortGrid.h"

#include "grid/CellStore.h"
#include "grid/GridAccessible.h"
#include "platform/CursorGuard.h"
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int RowHeight = 24;
// The editor stands this far inside its cell, so that the focus frame around the cell shows.
constexpr int FrameMargin = 2;

// A screen reader announces the editor as it takes the focus: where it stands is its name.
QString editorName(const QModelIndex &index)
{
    return QStringLiteral("%1, row %2")
        .arg(index.model()->headerData(index.column(), Qt::Horizontal).toString())
        .arg(index.row() + 1);
}

// Cells drawn left and top aligned, edited in a plain line edit whose text reaches the cell with
// every keystroke: a command started from the menu reads what the user sees, although the editor
// never lost the focus.
class CellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(std::numeric_limits<int>::max()); // the default 32767 would cut
        // A drop is the window's to take (files make a list), never text typed into a cell.
        editor->setAcceptDrops(false);
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor] { emit const_cast<CellDelegate *>(this)->commitData(editor); });
        editor->setAccessibleName(editorName(index));
        return editor;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(
            option.rect.adjusted(FrameMargin, FrameMargin, -FrameMargin, -FrameMargin));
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

// How far two colours stand apart, as the Web Content Accessibility Guidelines measure it: from 1
// (the same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TSortGrid::TSortGrid(CellStore *cells, ErrorBox &errors, QWidget *parent)
    : QTableView(parent), m_cells(cells), m_errors(errors)
{
    installGridAccessibility();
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
    // By the item, the scroll bar would count columns while the view moves by pixels near the
    // right edge, and the thumb would stand apart from the view.
    setHorizontalScrollMode(ScrollPerPixel);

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

    // Rows that come after none (a Clear that left none, then a Select) would have no current
    // cell: nothing to show the focus on, nothing for a screen reader to read.
    connect(cells, &QAbstractItemModel::rowsInserted, this, &TSortGrid::ensureCurrentCell);
    connect(cells, &QAbstractItemModel::modelReset, this, &TSortGrid::ensureCurrentCell);
    // An editor opened while the header row was empty (Load opens one as it resets the grid)
    // takes its column's name when the header is written.
    connect(cells, &QAbstractItemModel::headerDataChanged, this, [this] {
        for (QLineEdit *editor : viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
            const QModelIndex index = indexAt(editor->geometry().center());
            if (index.isValid())
                editor->setAccessibleName(editorName(index));
        }
    });
    // The focus frame follows the keyboard into and out of the grid and its editor.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old,
                                                                          QWidget *now) {
        const auto inGrid = [this](const QWidget *w) {
            return w && (w == this || isAncestorOf(w));
        };
        if (inGrid(old) != inGrid(now))
            viewport()->update();
    });
}

// QWidget's destructor gives the focus away, which would call the focus watch on what is no
// longer a grid.
TSortGrid::~TSortGrid()
{
    disconnect(m_focusWatch);
}

void TSortGrid::ensureCurrentCell()
{
    if (!currentIndex().isValid() && m_cells->rowCount() > 0)
        selectionModel()->setCurrentIndex(m_cells->index(0, 0), QItemSelectionModel::NoUpdate);
}

// The editor open on the current cell, if any.
const QWidget *TSortGrid::currentEditor() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return nullptr;
    const QRect cell = visualRect(current);
    for (const QLineEdit *editor : viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible() && cell.contains(editor->geometry()))
            return editor;
    return nullptr;
}

bool TSortGrid::holdsKeyboard() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void TSortGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QRect cell = visualRect(current);
    QPainter painter(viewport());
    if (const QWidget *editor = currentEditor()) {
        // Around its editor the cell shows the plain ground, which the frame stands out from:
        // the cell's own text would peep out there, and the selection's colour would stand in
        // for the frame.
        painter.setClipRegion(QRegion(cell).subtracted(editor->geometry()));
        painter.fillRect(cell, palette().color(QPalette::Base));
        painter.setClipping(false);
    }
    if (!holdsKeyboard())
        return;
    // The frame is our own: a style's focus frame may be too faint to find (Fusion's stands out
    // from white by 1.7:1). It takes the selection's colour where that stands out from the
    // cells' ground by 3:1, else the text's colour.
    const QColor ground = palette().color(QPalette::Base);
    QColor ink = palette().color(QPalette::Highlight);
    if (contrast(ink, ground) < 3)
        ink = palette().color(QPalette::Text);
    QPen pen(ink, FrameMargin);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = FrameMargin / 2.0;
    painter.drawRect(QRectF(cell).adjusted(inset, inset, -inset, -inset));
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
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened)
        viewport()->update(visualRect(index)); // the cell shows its ground around the editor
    return opened;
}

void TSortGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QModelIndex index = indexAt(editor->geometry().center());
    QTableView::closeEditor(editor, hint);
    if (index.isValid())
        viewport()->update(visualRect(index)); // its text shows again
}

// The focus coming to the grid opens the editor, as when Enter closes the editor or the user
// tabs back into the grid. It opens once the event has been handled: when a key moves the current
// cell, the old editor gives the focus back to the grid before the move, and the move opens the
// next editor itself; opening one here as well would open and close a second editor on every
// move, and a screen reader would hear the focus jump back and forth.
void TSortGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    QMetaObject::invokeMethod(this, &TSortGrid::openEditorForFocus, Qt::QueuedConnection);
}

void TSortGrid::openEditorForFocus()
{
    if (hasFocus() && currentIndex().isValid() && state() != EditingState &&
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
