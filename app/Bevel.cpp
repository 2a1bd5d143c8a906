/*
 * Paints its lines from the palette's Dark and Light colours, so they follow the colour scheme; an
 * etched line is a dark row directly above a light one.
 */
#include "app/Bevel.h"

#include <QPainter>

TBevel::TBevel(Shape shape, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    // The last column and row, as drawLine includes both end points: a width of 250 gives 249.
    const int w = width() - 1;
    const int h = height() - 1;
    switch (m_shape) {
    case TopLine:
        painter.setPen(shadow);
        painter.drawLine(0, 0, w, 0);
        painter.setPen(light);
        painter.drawLine(0, 1, w, 1);
        break;
    case BottomLine:
        painter.setPen(shadow);
        painter.drawLine(0, h - 1, w, h - 1);
        painter.setPen(light);
        painter.drawLine(0, h, w, h);
        break;
    case RaisedFrame:
        painter.setPen(light);
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(0, 0, 0, h);
        painter.setPen(shadow);
        // Drawn after the light edges, so the two corners they share come out dark.
        painter.drawLine(0, h, w, h);
        painter.drawLine(w, 0, w, h);
        break;
    }
}
