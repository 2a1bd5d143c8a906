#include "grid/CellStore.h"
#include "grid/TSortGrid.h"
#include "support/Fakes.h"
#include "support/GridEditor.h"
#include "support/HeaderClicks.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Data rows (id, key, path); ignoring case the keys sort a, b, C, d.
const QList<QByteArray> Keys{"b", "C", "a", "d"};

struct Fixture
{
    CellStore cells;
    RecordingErrorBox errors;
    std::unique_ptr<TSortGrid> grid;

    explicit Fixture(QWidget *parent = nullptr)
    {
        cells.SetRowCount(int(Keys.size()) + 1);
        WriteHeaderRow(cells);
        for (int i = 0; i < Keys.size(); ++i) {
            cells.SetCells(0, i + 1, QByteArray::number(i + 1));
            cells.SetCells(1, i + 1, Keys[i]);
            cells.SetCells(2, i + 1, "/data/file" + QByteArray::number(i + 1));
        }
        grid = std::make_unique<TSortGrid>(&cells, errors, parent);
        grid->resize(600, 300);
        grid->SetColWidths(0, 80);
        grid->SetColWidths(1, 200);
        grid->SetColWidths(2, 250);
        if (!parent)
            grid->show();
    }

    QHeaderView *header() const { return grid->horizontalHeader(); }
    QPoint centreOf(int col) const
    {
        return {header()->sectionViewportPosition(col) + header()->sectionSize(col) / 2,
                header()->height() / 2};
    }
    QPoint dividerAfter(int col) const
    {
        return {header()->sectionViewportPosition(col) + header()->sectionSize(col) - 1,
                header()->height() / 2};
    }
    QList<int> ids() const
    {
        QList<int> result;
        for (int row = 1; row < cells.RowCount(); ++row)
            result.append(cells.Cells(0, row).toInt());
        return result;
    }
};

const QList<int> Unsorted{1, 2, 3, 4};

} // namespace

class TestSortGrid : public QObject
{
    Q_OBJECT

private slots:
    void gridSettings();
    void clickSorts_data();
    void clickSorts();
    void clickSortingOff();
    void hourglassWhileSorting();
    void currentCellMovesWithItsRow();
    void dividerDragSizesWithoutSorting();
    void setColWidthsReportsRealChanges();
    void nestedSetColWidthsEnds();
    void editorFollowsCurrentCell();
    void typedTextReachesTheCell();
    void enterKeepsTheEditor();
    void tabLeavesTheGrid();
    void headerOffersNoContextMenu();
    void dividerDoubleClickIsReported_data();
    void dividerDoubleClickIsReported();
    void headerRowIs24High();
    void horizontalScrollBarInStep();
    void accessibleTableHasEveryPlace();
    void currentCellOnceRowsCome();
};

void TestSortGrid::gridSettings()
{
    Fixture f;
    QVERIFY(f.grid->verticalHeader()->isHidden());
    QCOMPARE(f.grid->rowHeight(0), 24);
    QCOMPARE(f.grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(f.header()->sectionResizeMode(1), QHeaderView::Interactive);
    QVERIFY(!f.grid->tabKeyNavigation());
    QCOMPARE(f.grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(f.grid->selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(f.grid->showGrid());
    QVERIFY(!f.grid->isSortingEnabled());
    QVERIFY(!f.header()->isSortIndicatorShown());
    QCOMPARE(f.cells.headerData(2, Qt::Horizontal).toString(), QStringLiteral("File Name"));

    // A header click selects nothing: no column selection to fight the sort.
    QTest::mouseClick(f.header()->viewport(), Qt::LeftButton, {}, f.centreOf(2));
    QVERIFY(!f.grid->selectionModel()->isColumnSelected(2, {}));
}

void TestSortGrid::clickSorts_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QList<int>>("expected");
    const QList<int> up{3, 1, 2, 4};   // a, b, C, d
    const QList<int> down{4, 2, 1, 3}; // d, C, b, a
    QTest::addRow("left ascends") << Qt::LeftButton << Qt::KeyboardModifiers() << up;
    QTest::addRow("middle ascends") << Qt::MiddleButton << Qt::KeyboardModifiers() << up;
    QTest::addRow("right descends") << Qt::RightButton << Qt::KeyboardModifiers() << down;
    QTest::addRow("shift left: nothing")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << Unsorted;
    QTest::addRow("ctrl left: nothing")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << Unsorted;
    QTest::addRow("alt right: nothing")
        << Qt::RightButton << Qt::KeyboardModifiers(Qt::AltModifier) << Unsorted;
    QTest::addRow("shift middle: nothing")
        << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << Unsorted;
}

void TestSortGrid::clickSorts()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QList<int>, expected);
    Fixture f;

    QTest::mouseClick(f.header()->viewport(), button, modifiers, f.centreOf(1));

    QCOMPARE(f.ids(), expected);
    QCOMPARE(f.cells.Cells(1, 0), QByteArray("Fingerprint"));
}

void TestSortGrid::clickSortingOff()
{
    Fixture f;
    f.grid->ClickSorting = false;
    QTest::mouseClick(f.header()->viewport(), Qt::LeftButton, {}, f.centreOf(1));
    QTest::mouseClick(f.header()->viewport(), Qt::RightButton, {}, f.centreOf(1));
    QCOMPARE(f.ids(), Unsorted);

    f.grid->ClickSorting = true;
    QTest::mouseClick(f.header()->viewport(), Qt::RightButton, {}, f.centreOf(2));
    QCOMPARE(f.ids(), (QList<int>{4, 3, 2, 1}));
}

void TestSortGrid::hourglassWhileSorting()
{
    Fixture f;
    bool waiting = false;
    connect(&f.cells, &QAbstractItemModel::layoutChanged, this, [&waiting] {
        waiting = QGuiApplication::overrideCursor() &&
                  QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });

    QTest::mouseClick(f.header()->viewport(), Qt::LeftButton, {}, f.centreOf(1));

    QVERIFY(waiting);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestSortGrid::currentCellMovesWithItsRow()
{
    Fixture f;
    f.grid->setCurrentIndex(f.cells.index(1, 2)); // data row 2, key "C"
    f.grid->selectionModel()->select(f.cells.index(1, 2), QItemSelectionModel::ClearAndSelect);

    QTest::mouseClick(f.header()->viewport(), Qt::LeftButton, {}, f.centreOf(1)); // a b C d

    QCOMPARE(f.grid->currentIndex(), f.cells.index(2, 2));
    QCOMPARE(f.grid->currentIndex().data().toString(), QStringLiteral("/data/file2"));
    QVERIFY(f.grid->selectionModel()->isSelected(f.cells.index(2, 2)));
    QLineEdit *editor = shownEditor(*f.grid);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("/data/file2"));
    QTRY_VERIFY(f.grid->visualRect(f.cells.index(2, 2)).contains(editor->geometry()));
}

void TestSortGrid::dividerDragSizesWithoutSorting()
{
    Fixture f;
    QSignalSpy widths(f.grid.get(), &TSortGrid::ColumnWidthsChanged);
    QWidget *viewport = f.header()->viewport();
    const QPoint start = f.dividerAfter(1);

    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(20, 0));
    QTest::mouseMove(viewport, start + QPoint(40, 0));
    QCOMPARE(f.grid->ColWidths(1), 240); // sized while dragging
    QCOMPARE(widths.size(), 0);          // but reported only at the end
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(40, 0));

    QCOMPARE(widths.size(), 1);
    QCOMPARE(f.ids(), Unsorted);

    // A press on a divider that never moves is no sort either.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.dividerAfter(1));
    QCOMPARE(f.ids(), Unsorted);
    QCOMPARE(widths.size(), 1);

    // After the drag, a plain click sorts again.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, f.centreOf(1));
    QCOMPARE(f.ids(), (QList<int>{3, 1, 2, 4}));
}

void TestSortGrid::setColWidthsReportsRealChanges()
{
    Fixture f;
    QSignalSpy widths(f.grid.get(), &TSortGrid::ColumnWidthsChanged);

    f.grid->SetColWidths(1, 200); // unchanged
    QCOMPARE(widths.size(), 0);

    f.grid->SetColWidths(1, 300);
    QCOMPARE(widths.size(), 1);
    QCOMPARE(f.grid->ColWidths(1), 300);

    f.grid->SetColWidths(2, -40); // a negative width is 0
    QCOMPARE(f.grid->ColWidths(2), 0);
    QCOMPARE(widths.size(), 2);
    f.grid->SetColWidths(2, 0);
    QCOMPARE(widths.size(), 2);

    f.grid->SetColWidths(3, 50); // no such column
    QCOMPARE(widths.size(), 2);
}

void TestSortGrid::nestedSetColWidthsEnds()
{
    Fixture f;
    int runs = 0;
    // The main window's rule: columns 0 and 1 fixed, column 2 fills the rest.
    connect(f.grid.get(), &TSortGrid::ColumnWidthsChanged, this, [&] {
        ++runs;
        QVERIFY(runs < 10);
        f.grid->SetColWidths(0, 40);
        f.grid->SetColWidths(1, 300);
        f.grid->SetColWidths(2, 632 - f.grid->ColWidths(0) - f.grid->ColWidths(1) - 6);
    });

    f.grid->SetColWidths(0, 41);

    QCOMPARE(f.grid->ColWidths(0), 40);
    QCOMPARE(f.grid->ColWidths(1), 300);
    QCOMPARE(f.grid->ColWidths(2), 286);
    QVERIFY(runs > 1);

    // The end of a drag runs the rule, which undoes the drag.
    const int before = runs;
    QWidget *viewport = f.header()->viewport();
    const QPoint start = f.dividerAfter(0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(30, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(30, 0));
    QVERIFY(runs > before);
    QCOMPARE(f.grid->ColWidths(0), 40);
    QCOMPARE(f.ids(), Unsorted);
}

void TestSortGrid::editorFollowsCurrentCell()
{
    Fixture f;
    const QByteArray notUtf8("/data/M\xfcller.bin");
    f.cells.SetCells(2, 3, notUtf8);
    QCOMPARE(shownEditor(*f.grid), nullptr);

    f.grid->setCurrentIndex(f.cells.index(0, 1));
    QLineEdit *editor = shownEditor(*f.grid);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("b"));
    // Inside its cell, leaving the cell's edge to the focus frame.
    const QRect cell = f.grid->visualRect(f.cells.index(0, 1));
    QVERIFY(cell.contains(editor->geometry()));
    QVERIFY(editor->geometry().left() > cell.left() && editor->geometry().top() > cell.top());

    // On to the cell that is not UTF-8 and off again: the editor hands its text back, the bytes
    // stay.
    f.grid->setCurrentIndex(f.cells.index(2, 2));
    QVERIFY(shownEditor(*f.grid));
    QCOMPARE(shownEditor(*f.grid)->text(), QFile::decodeName(notUtf8));
    f.grid->setCurrentIndex(f.cells.index(1, 1));
    QCOMPARE(f.cells.Cells(2, 3), notUtf8);
    QCOMPARE(f.cells.Cells(1, 1), QByteArray("b"));

    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {},
                      f.grid->visualRect(f.cells.index(3, 0)).center());
    QCOMPARE(f.grid->currentIndex(), f.cells.index(3, 0));
    editor = shownEditor(*f.grid);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("4"));
}

void TestSortGrid::typedTextReachesTheCell()
{
    Fixture f;
    f.grid->setCurrentIndex(f.cells.index(0, 2));
    QLineEdit *editor = shownEditor(*f.grid);
    QVERIFY(editor);
    editor->setCursorPosition(1);

    QTest::keyClicks(editor, QStringLiteral("\u00c4x"));

    // Written with every keystroke, without the cursor jumping to the end.
    QCOMPARE(f.cells.Cells(2, 1), QByteArray("/\xc3\x84xdata/file1"));
    QCOMPARE(editor->cursorPosition(), 3);
}

void TestSortGrid::enterKeepsTheEditor()
{
    Fixture f;
    f.grid->setCurrentIndex(f.cells.index(1, 1));
    QTest::keyClick(shownEditor(*f.grid), Qt::Key_End);
    QTest::keyClicks(shownEditor(*f.grid), QStringLiteral("x"));

    QTest::keyClick(shownEditor(*f.grid), Qt::Key_Return);

    QCOMPARE(f.cells.Cells(1, 2), QByteArray("Cx"));
    QCOMPARE(f.grid->currentIndex(), f.cells.index(1, 1));
    QLineEdit *editor = shownEditor(*f.grid);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Cx"));
}

void TestSortGrid::tabLeavesTheGrid()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Fixture f(&window);
    layout->addWidget(f.grid.get());
    auto *next = new QLineEdit(&window);
    layout->addWidget(next);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.cells.index(0, 0));
    // The focus on the grid goes on to the editor.
    QTRY_VERIFY(shownEditor(*f.grid));
    QLineEdit *editor = shownEditor(*f.grid);
    QVERIFY(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key_Tab);

    QCOMPARE(f.grid->currentIndex(), f.cells.index(0, 0));
    QTRY_VERIFY(next->hasFocus());
}

void TestSortGrid::headerOffersNoContextMenu()
{
    // A right-click sorts descending; no menu of the window around the grid may open with it.
    class MenuWindow : public QWidget
    {
    public:
        int menus = 0;

    protected:
        void contextMenuEvent(QContextMenuEvent *) override { ++menus; }
    } window;
    Fixture f(&window);
    window.show();
    const QPoint at = f.centreOf(1);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.header()->viewport()->mapToGlobal(at));

    QApplication::sendEvent(f.header()->viewport(), &event);

    QCOMPARE(window.menus, 0);
}

void TestSortGrid::dividerDoubleClickIsReported_data()
{
    addDividerRows(CellStore::ColCount);
}

void TestSortGrid::dividerDoubleClickIsReported()
{
    QFETCH(int, col);
    QFETCH(bool, secondPress);
    Fixture f;
    QSignalSpy widths(f.grid.get(), &TSortGrid::ColumnWidthsChanged);
    const int before = f.grid->ColWidths(col);

    doubleClickDivider(f.header(), col, secondPress);

    // Qt fitted the column to its contents, and the grid said so.
    QVERIFY(f.grid->ColWidths(col) != before);
    QCOMPARE(widths.size(), 1);
    QCOMPARE(f.ids(), Unsorted);
}

void TestSortGrid::headerRowIs24High()
{
    Fixture f;
    QTRY_VERIFY(f.grid->isVisible());
    QCOMPARE(f.header()->height(), 24);
    // Row 1 begins right under it.
    QCOMPARE(f.grid->viewport()->mapTo(f.grid.get(), QPoint(0, f.grid->rowViewportPosition(0))).y(),
             f.header()->geometry().bottom() + 1);
}

QTEST_MAIN(TestSortGrid)
// The horizontal scroll bar counts what the view shows, in pixels: at the left edge it stands at
// its start, each click on its arrow moves the view by the bar's step, and at its end the last
// column's right edge meets the view's.
void TestSortGrid::horizontalScrollBarInStep()
{
    Fixture f;
    f.grid->SetColWidths(2, 600);
    QVERIFY(QTest::qWaitForWindowExposed(f.grid.get()));
    QScrollBar *bar = f.grid->horizontalScrollBar();
    const int columns = 80 + 200 + 600;
    const int shown = f.grid->viewport()->width();
    QVERIFY(columns > shown);
    QCOMPARE(bar->pageStep(), shown);
    QCOMPARE(bar->maximum() - bar->minimum(), columns - shown);
    QCOMPARE(bar->value(), bar->minimum());
    QCOMPARE(f.grid->columnViewportPosition(0), 0);

    for (int click = 1; click <= 6; ++click) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(bar->value(), std::min(click * bar->singleStep(), bar->maximum()));
        QCOMPARE(f.grid->columnViewportPosition(0), -(bar->value() - bar->minimum()));
    }
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(f.grid->columnViewportPosition(2) + f.grid->columnWidth(2), shown);
}

// The grid as assistive technology reads it: (rows + 1) x (columns + 1) children, the header row
// and the row numbers counted, none missing in range, none out of it; each cell read afresh; the
// focus on the current cell. A cell whose row is gone is never read as another.
void TestSortGrid::accessibleTableHasEveryPlace()
{
    Fixture f;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(f.grid.get());
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->tableInterface()->rowCount(), 4);
    QCOMPARE(table->tableInterface()->columnCount(), 3);
    QCOMPARE(table->childCount(), 5 * 4);
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface *child = table->child(i);
        QVERIFY2(child && child->isValid(), qPrintable(QString::number(i)));
        QCOMPARE(table->indexOfChild(child), i);
        QCOMPARE(child->parent(), table);
    }
    QVERIFY(!table->child(-1));
    QVERIFY(!table->child(table->childCount()));
    QVERIFY(!table->tableInterface()->cellAt(-1, -1));
    QVERIFY(!table->tableInterface()->cellAt(4, 0));

    QStringList header;
    for (int col = 0; col < 3; ++col) {
        QAccessibleInterface *cell = table->child(col + 1);
        QCOMPARE(cell->role(), QAccessible::ColumnHeader);
        header << cell->text(QAccessible::Name);
    }
    QCOMPARE(header, (QStringList{QStringLiteral("Status"), QStringLiteral("Fingerprint"),
                                  QStringLiteral("File Name")}));
    QAccessibleInterface *cell = table->tableInterface()->cellAt(2, 1); // data row 3, key "a"
    QCOMPARE(cell, table->child(3 * 4 + 2));
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("a"));
    QCOMPARE(cell->tableCellInterface()->rowIndex(), 2);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 1);
    QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Fingerprint"));
    f.cells.SetCells(1, 3, "edited");
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("edited"));

    QVERIFY(QTest::qWaitForWindowActive(f.grid.get()));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.cells.index(3, 2));
    QTRY_VERIFY(shownEditor(*f.grid));
    QAccessibleInterface *focus = table->focusChild();
    QVERIFY(focus);
    QCOMPARE(focus->text(QAccessible::Name), QStringLiteral("/data/file4"));
    QVERIFY(focus->state().focused);
    QCOMPARE(shownEditor(*f.grid)->accessibleName(), QStringLiteral("File Name, row 4"));

    // The last two rows go: their cells, looked up again by their numbers, read as nothing.
    const QAccessible::Id last = QAccessible::uniqueId(table->tableInterface()->cellAt(3, 0));
    f.cells.SetRowCount(3);
    QCOMPARE(table->childCount(), 3 * 4);
    QAccessibleInterface *gone = QAccessible::accessibleInterface(last);
    QVERIFY(!gone || !gone->isValid());
    QVERIFY(!table->tableInterface()->cellAt(3, 0));
    QVERIFY(table->child(table->childCount() - 1));
}

// After a grid with no rows (a Clear that left none), the first rows that come bring a current
// cell: the focus frame and a screen reader's focus have a cell to stand on.
void TestSortGrid::currentCellOnceRowsCome()
{
    Fixture f;
    f.cells.SetRowCount(1);
    QVERIFY(!f.grid->currentIndex().isValid());
    f.cells.SetRowCount(3);
    QCOMPARE(f.grid->currentIndex(), f.cells.index(0, 0));
}

#include "tst_sortgrid.moc"
