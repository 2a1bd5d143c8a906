#pragma once

#include <QTableView>

class CellStore;
class ErrorBox;
class QMouseEvent;

// The fingerprint grid's view over a CellStore: the header row shown as the column header, data
// cells edited in place with the editor always open, a range of cells selectable, Tab left to
// the focus chain, rows 24 pixels high and not sizeable, columns sized by dragging a divider in
// the header.
//
// Click sorting: releasing the left or middle button over a header cell, with no Shift, Ctrl or
// Alt held, sorts the data rows ascending by that column; the right button sorts descending.
// The end of a divider drag never sorts. The hourglass shows while the rows are sorted.
//
// Whenever the grid has rows it has a current cell, which carries the style's focus frame while
// the keyboard is in the grid. Columns scroll by the pixel, so the horizontal scroll bar's thumb
// stands where the view stands. Assistive technology reads the grid through GridAccessible.
class TSortGrid : public QTableView
{
    Q_OBJECT

public:
    // An editor lays out its whole text at every paint, and the editor holds the whole cell. Up
    // to this many bytes (far more than any path) that stays quick, and the editor opens as soon
    // as a cell becomes current; a longer cell's editor opens when the user asks for it: a key,
    // F2 or a double click.
    static constexpr qsizetype AlwaysEditedBytes = 64 * 1024;

    using QTableView::edit;

    // A click sort that fails (out of memory) leaves the rows as they were and shows its message
    // in errors.
    TSortGrid(CellStore *cells, ErrorBox &errors, QWidget *parent = nullptr);
    ~TSortGrid() override;

    CellStore *cellStore() const { return m_cells; }

    bool ClickSorting = true;

    int ColWidths(int col) const;
    // Reports ColumnWidthsChanged, from inside this call, only when the width really changes.
    void SetColWidths(int col, int width);

signals:
    // A column's width was set to a new value, or the user changed it: at the end of a divider
    // drag, or as Qt fits a column to its contents on a divider double-click.
    void ColumnWidthsChanged();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void columnResized();
    void headerPressed(const QMouseEvent *event);
    void headerReleased(const QMouseEvent *event);
    bool onDivider(int x) const;
    bool editedOnlyOnRequest(const QModelIndex &index) const;
    void sortByClick(int col, Qt::SortOrder order);
    void ensureCurrentCell();
    void openEditorForFocus();
    bool holdsKeyboard() const;
    const QWidget *currentEditor() const;

    CellStore *m_cells;
    ErrorBox &m_errors;
    QMetaObject::Connection m_focusWatch; // repaints the focus frame as the keyboard comes and goes
    bool m_headerPressed = false;  // a mouse button went down on the header and is still down
    bool m_pressOnDivider = false; // ... on a column divider
    bool m_resizedByDrag = false;  // a column was sized since the press
    bool m_settingWidth = false;   // inside SetColWidths, which reports for itself
};
