#include "app/WaitWin.h"

#include "app/Bevel.h"
#include "app/Pictures.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

TWaitDialog::TWaitDialog(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_image(new QLabel(this)), m_bevel(new TBevel(TBevel::RaisedFrame, this))
{
    registerPictures();
    setObjectName(QStringLiteral("WaitDialog"));
    setFixedSize(438, 265);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    m_image->setObjectName(QStringLiteral("Image"));
    // The picture drawn at twice its size on a screen of two device pixels to a pixel.
    m_image->setPixmap(
        pictureIcon(QStringLiteral("splash")).pixmap(QSize(432, 259), devicePixelRatioF()));
    m_image->move(3, 3);
    m_image->adjustSize();

    m_bevel->setObjectName(QStringLiteral("Bevel"));
    m_bevel->setGeometry(rect());

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    setVisible(true);
    windowHandle()->installEventFilter(this);
    m_built = true;
}

// A widget added after the splash was built is a window it owns: an error box shown over it.
bool TWaitDialog::event(QEvent *event)
{
    if (m_built && event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool TWaitDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose)
            m_uncovered = false;
    } else if (event->type() == QEvent::Hide && watched->isWidgetType() &&
               static_cast<QWidget *>(watched)->isWindow()) {
        m_uncovered = true;
    }
    return QWidget::eventFilter(watched, event);
}

void TWaitDialog::showPainted()
{
    show();
    raise();
    // A window manager maps a new window a little later; until then nothing painted shows.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Nothing paints the hole a closed error box leaves until the window system reports it, and
    // a window manager takes the box's frame away a moment after the box itself.
    waited.restart();
    while (m_uncovered && isVisible() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    m_uncovered = false;
    repaint();
}
