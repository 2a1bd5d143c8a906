#include "app/WaitWin.h"

#include "app/Bevel.h"
#include "app/Pictures.h"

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
    m_image->setPixmap(QPixmap(QStringLiteral(":/pictures/splash.xpm")));
    m_image->move(3, 3);
    m_image->adjustSize();

    m_bevel->setObjectName(QStringLiteral("Bevel"));
    m_bevel->setGeometry(rect());

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    setVisible(true);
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
    repaint();
}
