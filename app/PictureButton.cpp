#include "app/PictureButton.h"

#include <QIcon>
#include <QPainter>

TPictureButton::TPictureButton(QWidget *parent) : QToolButton(parent)
{
    setIconSize(QSize(PictureSize, PictureSize));
}

void TPictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect();
    const bool pressed = isDown() || isChecked();
    const QPalette &colours = palette();
    if (underMouse() && isEnabled())
        painter.fillRect(rect().adjusted(1, 1, -1, -1), colours.color(QPalette::Midlight));
    // Light along the top and left, dark along the bottom and right; the other way round while
    // pressed.
    const QColor topLeft = colours.color(pressed ? QPalette::Dark : QPalette::Light);
    const QColor bottomRight = colours.color(pressed ? QPalette::Light : QPalette::Dark);
    painter.setPen(topLeft);
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());

    // The picture of this screen's pixel density, placed on whole pixels: nothing is scaled.
    const QPixmap picture = icon().pixmap(iconSize(), devicePixelRatioF(),
                                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QSize shown = picture.deviceIndependentSize().toSize();
    const QPoint at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    painter.drawPixmap(at, picture);
}
