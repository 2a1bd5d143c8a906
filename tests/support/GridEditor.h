#pragma once

#include "grid/TSortGrid.h"

#include <QCoreApplication>
#include <QLineEdit>

// The grid's one shown in-place editor, or null; a closed editor is hidden at once and deleted
// later.
inline QLineEdit *shownEditor(const TSortGrid &grid)
{
    QLineEdit *shown = nullptr;
    for (QLineEdit *editor : grid.viewport()->findChildren<QLineEdit *>()) {
        if (!editor->isVisible())
            continue;
        if (shown)
            return nullptr;
        shown = editor;
    }
    return shown;
}

// Focuses the grid on a cell, as a user's click does, so that its editor opens there as it does
// for a user. Returns the editor, or null when none was shown.
inline QLineEdit *openEditor(TSortGrid &grid, int modelRow, int col)
{
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(modelRow, col));
    QCoreApplication::processEvents();
    return shownEditor(grid);
}
