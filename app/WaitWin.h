#pragma once

#include <QWidget>

class QLabel;
class TBevel;

// The splash window: black, borderless, always on top, centred, with the splash picture and a
// raised frame. It becomes visible as it is created.
class TWaitDialog : public QWidget
{
    Q_OBJECT

public:
    explicit TWaitDialog(QWidget *parent = nullptr);

    // Shows the window in front and paints it before returning, so that it stands fully drawn
    // through the blocking start-up work that follows; also where a window it owned (an error
    // box) stood over it.
    void showPainted();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // False while the constructor makes the window's own children, true once it is done: a
    // child that arrives later is a window it owns. Declared before the children, so that it
    // is false before any of them arrives.
    bool m_built = false;
    bool m_uncovered = false; // a window it owned went away and left a hole to paint
    QLabel *m_image;
    TBevel *m_bevel;
};
