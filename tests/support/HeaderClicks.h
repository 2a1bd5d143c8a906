#pragma once

#include <QHeaderView>
#include <QTest>

// A double-click on the divider after column col of a header, with the mouse events a widget
// sees: press, release, double-click, release; a window system may deliver a second press before
// the double-click.
inline void doubleClickDivider(QHeaderView *header, int col, bool secondPress)
{
    QWidget *viewport = header->viewport();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) - 1,
                    header->height() / 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    if (secondPress)
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// The rows of a divider double-click table: each divider, with and without the second press.
inline void addDividerRows(int columns)
{
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("secondPress");
    for (int col = 0; col < columns; ++col) {
        QTest::addRow("after column %d", col) << col << false;
        QTest::addRow("after column %d, second press", col) << col << true;
    }
}
