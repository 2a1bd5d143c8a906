#include "app/AboutDlg.h"
#include "app/Startup.h"
#include "app/WaitWin.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

TWaitDialog *visibleSplash()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<TWaitDialog *>(widget); splash && splash->isVisible())
            return splash;
    return nullptr;
}

bool anySplash()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TWaitDialog *>(widget))
            return true;
    return false;
}

// Passes every call on, noting whether the splash was on screen when start-up first opened the
// registry: that happens in the main window's creation handler.
class ObservingRegistry final : public Registry
{
public:
    explicit ObservingRegistry(Registry &inner) : m_inner(inner) {}
    std::optional<bool> splashAtFirstCall;

    std::optional<Key> createKey(Key parent, const QByteArray &subKey) override
    {
        note();
        return m_inner.createKey(parent, subKey);
    }
    std::optional<Key> openKey(Key parent, const QByteArray &subKey, Access access) override
    {
        note();
        return m_inner.openKey(parent, subKey, access);
    }
    std::optional<ValueInfo> queryValueInfo(Key key, const QByteArray &name) override
    {
        return m_inner.queryValueInfo(key, name);
    }
    std::optional<QByteArray> queryValueData(Key key, const QByteArray &name) override
    {
        return m_inner.queryValueData(key, name);
    }
    bool setStringValue(Key key, const QByteArray &name, const QByteArray &text) override
    {
        return m_inner.setStringValue(key, name, text);
    }
    void closeKey(Key key) override { m_inner.closeKey(key); }

private:
    void note()
    {
        if (!splashAtFirstCall)
            splashAtFirstCall = visibleSplash() != nullptr;
    }
    Registry &m_inner;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void sequence();
    void splashWindow();
    void applicationIdentity();
};

void TestStartup::sequence()
{
    WindowFixture fx;
    ObservingRegistry registry(fx.registry);
    MainDialogServices services = fx.services();
    MainDialogServices observed{services.chooser,      services.errorBox, services.beeper,
                                services.shell,        registry,          services.fileSystem,
                                services.programFolder};

    RecordingSleeper sleeper;
    bool splashDuringWait = false;
    bool aboutBeforeWait = false;
    bool mainHiddenDuringWait = false;
    QString aboutCaption;
    sleeper.duringSleep = [&] {
        splashDuringWait = visibleSplash() != nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *about = qobject_cast<TAboutDialog *>(widget)) {
                aboutBeforeWait = true;
                aboutCaption = about->windowTitle();
            }
            if (qobject_cast<TMainDialog *>(widget))
                mainHiddenDuringWait = !widget->isVisible();
        }
    };

    QuorvidProgram program(observed, sleeper);

    QCOMPARE(registry.splashAtFirstCall, std::optional<bool>(true));
    QCOMPARE(sleeper.sleeps, QList<unsigned>{3000});
    QVERIFY(splashDuringWait);
    QVERIFY(aboutBeforeWait);
    QVERIFY(mainHiddenDuringWait);
    // The About box found the main window's texts already set when it was created.
    QCOMPARE(aboutCaption, QStringLiteral("About Quorvid 3.4"));
    QVERIFY(!anySplash());
    QVERIFY(!program.MainDialog()->isVisible());
    QVERIFY(!program.AboutDialog()->isVisible());
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Quorvid 3.4"));
    QVERIFY(fx.errorBox.shown.isEmpty());
}

void TestStartup::splashWindow()
{
    TWaitDialog splash;
    QVERIFY(splash.isVisible()); // visible from its creation on
    QCOMPARE(splash.size(), QSize(438, 265));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::black));
    auto *image = splash.findChild<QLabel *>(QStringLiteral("Image"));
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(3, 3, 432, 259));
    QCOMPARE(image->pixmap().size(), QSize(432, 259));
    auto *bevel = splash.findChild<QWidget *>(QStringLiteral("Bevel"));
    QVERIFY(bevel);
    QCOMPARE(bevel->geometry(), splash.rect());
}

void TestStartup::applicationIdentity()
{
    InitApplication();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Quorvid"));
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("3.4"));
    QCOMPARE(QApplication::organizationName(), QStringLiteral("Kelmaris"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("quorvid"));
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The icon only lists a size; its picture must really be drawn in that size.
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage image(QStringLiteral(":/pictures/icon%1.png").arg(size));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
    }
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
