#pragma once

#include <QWidget>

// A bevel: an etched line along its top or bottom edge, or a raised frame along its whole edge.
class TBevel : public QWidget
{
    Q_OBJECT

public:
    enum Shape { TopLine, BottomLine, RaisedFrame };

    TBevel(Shape shape, QWidget *parent);

    Shape shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
};
