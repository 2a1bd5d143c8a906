#pragma once

#include <QToolButton>

// A picture button of the tool bar: a one-pixel raised frame (sunken while pressed) around its
// picture, which is drawn at its own size, pixel for pixel, never scaled: a 24 x 24 picture in a
// 26 x 26 button. On a screen of two device pixels to a pixel the icon's picture drawn at twice
// the size is used.
class TPictureButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int PictureSize = 24;

    explicit TPictureButton(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
