#include "app/AboutDlg.h"
#include "app/Startup.h"
#include "app/WaitWin.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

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

// A registry store whose "Sound" value is a number, not a string: start-up fails reading it.
QString writeNumberSound(const WindowFixture &fx)
{
    const QString path = fx.configDir.filePath(QStringLiteral("Quorvid.reg"));
    writeFile(path, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\r\n"
                    "\"Sound\"=dword:00000001\r\n");
    return path;
}

// What a real error box looked like while it waited for its answer.
struct ShownBox
{
    QString text;
    QString caption;
    QString owner; // the object name of the window it stands above
    bool ownerVisible = false;
    bool transientForOwner = false;
    bool staysOnTop = false;
    bool focused = false;
};

// Runs show, which opens a real error box; a timer looks at the box from inside its event loop,
// once it has the focus (or after a second without), and answers it.
template <typename Show> ShownBox watchErrorBox(Show &&show)
{
    ShownBox seen;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        seen.focused = QGuiApplication::focusWindow() == box->windowHandle() &&
                       QApplication::activeWindow() == box;
        if (!seen.focused && ++ticks < 100)
            return;
        seen.text = box->text();
        seen.caption = box->windowTitle();
        QWidget *owner = box->parentWidget();
        seen.owner = owner ? owner->objectName() : QString();
        seen.ownerVisible = owner && owner->isVisible();
        seen.transientForOwner =
            owner && box->windowHandle()->transientParent() == owner->windowHandle();
        seen.staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        probe.stop();
        box->button(QMessageBox::Ok)->click();
    });
    probe.start();
    show();
    return seen;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void sequence();
    void splashWindow();
    void applicationIdentity();
    void startupErrorOwnedBySplash();
    void startupErrorBoxAboveSplashWithFocus();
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
    QCOMPARE(qApp->property("title").toString(), QStringLiteral("Quorvid 3.4"));
    // No display name of our own, which Qt would append to every window's title.
    QCOMPARE(QApplication::applicationDisplayName(), QApplication::applicationName());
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

void TestStartup::startupErrorOwnedBySplash()
{
    WindowFixture fx;
    FileRegistry registry(writeNumberSound(fx), fx.fileSystem, [] { return true; });
    MainDialogServices services = fx.services();
    bool ownedByVisibleSplash = false;
    fx.errorBox.duringShow = [&] {
        TWaitDialog *splash = visibleSplash();
        ownedByVisibleSplash = splash && fx.errorBox.owner() == splash;
    };
    RecordingSleeper sleeper;

    QuorvidProgram program({services.chooser, services.errorBox, services.beeper, services.shell,
                            registry, services.fileSystem, services.programFolder},
                           sleeper);

    QCOMPARE(fx.errorBox.shown, QStringList{QStringLiteral("Invalid data type for 'Sound'.")});
    QVERIFY(ownedByVisibleSplash);
    // Start-up went on: the hold, the splash gone; later boxes stand above the main window.
    QCOMPARE(sleeper.sleeps, QList<unsigned>{3000});
    QVERIFY(!anySplash());
    QCOMPARE(fx.errorBox.owner(), program.MainDialog());
}

void TestStartup::startupErrorBoxAboveSplashWithFocus()
{
    WindowFixture fx;
    FileRegistry registry(writeNumberSound(fx), fx.fileSystem, [] { return true; });
    MessageBoxErrorBox errorBox(QStringLiteral("Quorvid 3.4"), nullptr);
    MainDialogServices services = fx.services();
    RecordingSleeper sleeper;
    std::unique_ptr<QuorvidProgram> program;

    const ShownBox atStart = watchErrorBox([&] {
        program = std::make_unique<QuorvidProgram>(
            MainDialogServices{services.chooser, errorBox, services.beeper, services.shell,
                               registry, services.fileSystem, services.programFolder},
            sleeper);
    });
    QCOMPARE(atStart.text, QStringLiteral("Invalid data type for 'Sound'."));
    QCOMPARE(atStart.caption, QStringLiteral("Quorvid 3.4"));
    QCOMPARE(atStart.owner, QStringLiteral("WaitDialog"));
    QVERIFY(atStart.ownerVisible);
    QVERIFY(atStart.transientForOwner);
    // The splash stays on top of other windows; so does its box, which came later.
    QVERIFY(atStart.staysOnTop);
    QVERIFY(atStart.focused);
    QVERIFY(!anySplash());

    TMainDialog *window = program->MainDialog();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const ShownBox later = watchErrorBox([&] { errorBox.show(QStringLiteral("Later.")); });
    QCOMPARE(later.text, QStringLiteral("Later."));
    QCOMPARE(later.owner, QStringLiteral("MainDialog"));
    QVERIFY(later.transientForOwner);
    QVERIFY(!later.staysOnTop);
    QVERIFY(later.focused);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
