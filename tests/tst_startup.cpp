/*
 * Checks how the program starts: building a QuorvidProgram runs the whole start-up inside its
 * constructor, from splash to hidden main window, and run() then shows that window and loads a
 * given list. The splash is gone once the constructor returns, so the tests look at it from hooks
 * called in the middle: a registry wrapper, the sleeper's duringSleep, the error box's duringShow,
 * or a timer inside a real box's event loop. Each hook must be in place before the call it
 * watches. Argument parsing is checked apart from this, by a table.
 */
#include "app/AboutDlg.h"
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/WaitWin.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Searches by type because the program is still under construction when the hooks call this, so it
// cannot be asked for its splash.
TWaitDialog *visibleSplash()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<TWaitDialog *>(widget); splash && splash->isVisible())
            return splash;
    return nullptr;
}

// Counts hidden splashes too, so a false result means the splash was destroyed, not just hidden.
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
    // Keeps only a reference, so the inner registry must outlive this wrapper.
    explicit ObservingRegistry(Registry &inner) : m_inner(inner) {}
    // Stays empty until a key is created or opened, which keeps "never called" apart from "called
    // without a splash".
    std::optional<bool> splashAtFirstCall;

    std::optional<Key> createKey(Key parent, const QByteArray &subKey) override
    {
        // Noted before the call is passed on, so the inner registry cannot change what is seen.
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
        // Only the first call writes; later ones, made after the splash has gone, must not
        // overwrite the answer.
        if (!splashAtFirstCall)
            splashAtFirstCall = visibleSplash() != nullptr;
    }
    Registry &m_inner;
};

// A registry store whose "Sound" value is a number, not a string: start-up fails reading it.
QString writeNumberSound(const WindowFixture &fx)
{
    const QString path = fx.configDir.filePath(QStringLiteral("Quorvid.reg"));
    // The dword entry gives "Sound" the number 1 where start-up reads a string, which leads to the
    // "Invalid data type for 'Sound'." box the tests expect.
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
    // The flags start as false, so a box that never appeared fails the checks that expect true.
    bool ownerVisible = false;
    // Taken from the native windows, not from the widget parent, as this link is what the window
    // system sees.
    bool transientForOwner = false;
    bool staysOnTop = false;
    bool focused = false;
    bool readAsAlert = false; // a screen reader reads it as an alert, its text among its labels
};

bool readAsAlertWith(QMessageBox *box, const QString &text)
{
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
    if (!read || read->role() != QAccessible::AlertMessage)
        return false;
    // Looks at direct children only; the text must match a static label's name exactly.
    for (int i = 0; i < read->childCount(); ++i)
        if (QAccessibleInterface *child = read->child(i))
            if (child->role() == QAccessible::StaticText && child->text(QAccessible::Name) == text)
                return true;
    return false;
}

// Runs show, which opens a real error box; a timer looks at the box from inside its event loop,
// once it has the focus (or after a second without), and answers it.
template <typename Show> ShownBox watchErrorBox(Show &&show)
{
    // The timer's lambda writes here by reference, which holds because it can only run while
    // show() is blocking below.
    ShownBox seen;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Until a message box is modal, visible and has a native window, the tick does nothing and
        // the next one tries again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        seen.focused = QGuiApplication::focusWindow() == box->windowHandle() &&
                       QApplication::activeWindow() == box;
        // Only ticks without focus count: 99 of them return, and the 100th, after about 100 x 10
        // ms, goes on with focused still false, so the box is answered and the test fails instead
        // of hanging.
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
        seen.readAsAlert = readAsAlertWith(box, seen.text);
        // Everything is read before the click, because the click closes the box and lets show()
        // return.
        probe.stop();
        box->button(QMessageBox::Ok)->click();
    });
    // Must start before show(), which does not return until the box is answered.
    probe.start();
    show();
    return seen;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void sequence();
    void splashWindow();
    void applicationIdentity();
    void startupErrorOwnedBySplash();
    void startupErrorBoxAboveSplashWithFocus();
    void commandLine_data();
    void commandLine();
    void listGivenIsLoadedOnceWindowIsUp_data();
    void listGivenIsLoadedOnceWindowIsUp();
};

void TestStartup::sequence()
{
    WindowFixture fx;
    ObservingRegistry registry(fx.registry);
    MainDialogServices services = fx.services();
    // The fixture's services with only the registry swapped; the values go by position, so their
    // order must follow the struct.
    MainDialogServices observed{services.chooser,      services.errorBox, services.beeper,
                                services.shell,        registry,          services.fileSystem,
                                services.programFolder};

    RecordingSleeper sleeper;
    bool splashDuringWait = false;
    bool aboutBeforeWait = false;
    bool mainHiddenDuringWait = false;
    QString aboutCaption;
    // Called during the hold, when the splash should be up and both windows already created.
    sleeper.duringSleep = [&] {
        splashDuringWait = visibleSplash() != nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *about = qobject_cast<TAboutDialog *>(widget)) {
                aboutBeforeWait = true;
                aboutCaption = about->windowTitle();
            }
            // The flag stays false both when the main window is visible and when it does not exist
            // yet, so either case fails the test.
            if (qobject_cast<TMainDialog *>(widget))
                mainHiddenDuringWait = !widget->isVisible();
        }
    };

    QuorvidProgram program(observed, sleeper);

    // Comparing with a filled optional also fails if start-up never opened the registry.
    QCOMPARE(registry.splashAtFirstCall, std::optional<bool>(true));
    // Exactly one hold is allowed; a second sleep would make the list longer.
    QCOMPARE(sleeper.sleeps, QList<unsigned>{3000});
    QVERIFY(splashDuringWait);
    QVERIFY(aboutBeforeWait);
    QVERIFY(mainHiddenDuringWait);
    // The About box found the main window's texts already set when it was created.
    QCOMPARE(aboutCaption, QStringLiteral("About Quorvid 3.4"));
    QVERIFY(!anySplash());
    // Start-up leaves both windows created but hidden; showing the main window is left to run().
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
    // The picture leaves a border of 3 on every side: 3 + 432 + 3 = 438 wide and 3 + 259 + 3 = 265
    // high.
    QCOMPARE(image->geometry(), QRect(3, 3, 432, 259));
    // The pixmap has the label's own size, so it is drawn unscaled and uncut.
    QCOMPARE(image->pixmap().size(), QSize(432, 259));
    auto *bevel = splash.findChild<QWidget *>(QStringLiteral("Bevel"));
    QVERIFY(bevel);
    QCOMPARE(bevel->geometry(), splash.rect());
}

void TestStartup::applicationIdentity()
{
    // The identity is global to the application object, which the test main creates without it, so
    // it is set here first.
    InitApplication();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Quorvid"));
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("3.4"));
    QCOMPARE(QApplication::organizationName(), QStringLiteral("Kelmaris"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("example.kelmaris.quorvid"));
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The icon only lists a size; its picture must really be drawn in that size.
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // A missing picture loads as a null image of size 0 x 0 and fails the size check.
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
    // The owner must be read while the box is up, since start-up later hands the box over to the
    // main window.
    fx.errorBox.duringShow = [&] {
        TWaitDialog *splash = visibleSplash();
        ownedByVisibleSplash = splash && fx.errorBox.owner() == splash;
    };
    RecordingSleeper sleeper;

    QuorvidProgram program({services.chooser, services.errorBox, services.beeper, services.shell,
                            registry, services.fileSystem, services.programFolder},
                           sleeper);

    // Exactly one box: the bad value is reported once and start-up does not stop there.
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
    // Made without an owner, so the owner found below can only have been set by start-up.
    MessageBoxErrorBox errorBox(QStringLiteral("Quorvid 3.4"), nullptr);
    MainDialogServices services = fx.services();
    RecordingSleeper sleeper;
    // Declared outside the lambda so the program outlives start-up for the second half, and last
    // so that it is destroyed before the services it was given.
    std::unique_ptr<QuorvidProgram> program;

    // The constructor blocks inside the box's event loop until the probe presses OK, then finishes
    // start-up.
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
    QVERIFY(atStart.readAsAlert);
    QVERIFY(!anySplash());

    TMainDialog *window = program->MainDialog();
    // Start-up leaves the main window hidden, so it is shown and made active before a box is
    // opened above it.
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const ShownBox later = watchErrorBox([&] { errorBox.show(QStringLiteral("Later.")); });
    QCOMPARE(later.text, QStringLiteral("Later."));
    QCOMPARE(later.owner, QStringLiteral("MainDialog"));
    QVERIFY(later.transientForOwner);
    // The box follows its owner: on top above the splash, an ordinary window above the main
    // window.
    QVERIFY(!later.staysOnTop);
    QVERIFY(later.focused);
    QVERIFY(later.readAsAlert);
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<std::optional<QByteArray>>("listFile");
    QTest::addColumn<bool>("fault");
    const int start = CommandLine::Start;
    // No list at all, as opposed to list(""), which is a list whose name is empty.
    const std::optional<QByteArray> none;
    auto list = [](const char *name) { return std::optional<QByteArray>(name); };

    QTest::addRow("none") << QByteArrayList{} << start << none << false;
    QTest::addRow("one list") << QByteArrayList{"week.fpt"} << start << list("week.fpt") << false;
    // File names are raw bytes and must come through unchanged, even where they cannot be decoded.
    QTest::addRow("a name that is no UTF-8")
        << QByteArrayList{"/l/\xff\xfe.fpt"} << start << list("/l/\xff\xfe.fpt") << false;
    QTest::addRow("an empty name") << QByteArrayList{""} << start << list("") << false;
    QTest::addRow("a name after --")
        << QByteArrayList{"--", "-x.fpt"} << start << list("-x.fpt") << false;
    QTest::addRow("--help after --")
        << QByteArrayList{"--", "--help"} << start << list("--help") << false;
    QTest::addRow("--help") << QByteArrayList{"--help"} << int(CommandLine::Help) << none << false;
    QTest::addRow("--version") << QByteArrayList{"--version"} << int(CommandLine::Version) << none
                               << false;
    // Help wins although "-x" and the second list would each be a fault without it.
    QTest::addRow("--help among other arguments")
        << QByteArrayList{"a.fpt", "-x", "--help", "b.fpt"} << int(CommandLine::Help) << none
        << false;
    QTest::addRow("the first of --version and --help")
        << QByteArrayList{"--version", "--help"} << int(CommandLine::Version) << none << false;
    // A fault also drops the first name, so no list is passed on.
    QTest::addRow("two lists") << QByteArrayList{"a.fpt", "b.fpt"} << start << none << true;
    QTest::addRow("an unknown option") << QByteArrayList{"-x"} << start << none << true;
    QTest::addRow("an unknown option beside a list")
        << QByteArrayList{"--sound", "a.fpt"} << start << none << true;
    QTest::addRow("standard input") << QByteArrayList{"-"} << start << none << true;
}

void TestStartup::commandLine()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, action);
    QFETCH(std::optional<QByteArray>, listFile);
    QFETCH(bool, fault);

    const CommandLine line = ParseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.listFile, listFile);
    // Only the presence of a fault message is checked, not its wording.
    QCOMPARE(!line.fault.isEmpty(), fault);
}

void TestStartup::listGivenIsLoadedOnceWindowIsUp_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QList<QByteArrayList>>("rows"); // "<folder>" stands for the list's folder
    const QByteArrayList header{"Status", "Fingerprint", "File Name"};
    // The line "AA+a.txt" gives fingerprint AA and "+b" an empty one; both names are completed
    // with the list's folder.
    QTest::addRow("a list") << QByteArray("week.fpt") << QStringList{}
                            << QList<QByteArrayList>{
                                   header, {"", "AA", "<folder>a.txt"}, {"", "", "<folder>b"}};
    // After a failed load the grid still holds the header and one blank row, as before it.
    QTest::addRow("a missing list")
        << QByteArray("missing.fpt") << QStringList{QStringLiteral("File not found.")}
        << QList<QByteArrayList>{header, {"", "", ""}};
}

void TestStartup::listGivenIsLoadedOnceWindowIsUp()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, errors);
    QFETCH(QList<QByteArrayList>, rows);
    WindowFixture fx;
    QTemporaryDir lists;
    const QByteArray folder = QFile::encodeName(lists.path()) + '/';
    writeFile(folder + "week.fpt", "AA+a.txt\r\n+b\r\n");
    // Only the File Name column can hold the placeholder; the header and the blank row pass
    // through unchanged.
    for (QByteArrayList &row : rows)
        row[FileNameColumn].replace("<folder>", folder);
    RecordingSleeper sleeper;
    QuorvidProgram program(fx.services(), sleeper);

    bool boxOverShownWindow = false;
    // Set after the constructor has returned, so only boxes shown from here on are seen.
    fx.errorBox.duringShow = [&] {
        boxOverShownWindow = fx.errorBox.owner() == program.MainDialog() &&
                             program.MainDialog()->isVisible() && !anySplash();
    };
    // Ends the message loop once the list has been read, or failed to be.
    const CellStore &cells = program.MainDialog()->Cells();
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // A missing list expects 2 rows, which the grid has from the start, so the row count ends
        // the loop only when no error is expected. An unexpected box ends it too.
        if (!fx.errorBox.shown.isEmpty() || (errors.isEmpty() && cells.RowCount() == rows.size()))
            QApplication::quit();
    });
    probe.start();
    // If neither condition comes true, the loop still ends after ten seconds and the comparisons
    // below report the failure.
    QTimer::singleShot(10000, qApp, &QApplication::quit);
    QCOMPARE(gridRows(cells).size(), 2); // nothing is loaded while the program starts

    // Blocks in the message loop until the probe or the time limit quits it.
    program.run(folder + name);

    QCOMPARE(gridRows(cells), rows);
    QCOMPARE(fx.errorBox.shown, errors);
    // A box must appear exactly when an error is expected, and then above the visible main window
    // with the splash gone.
    QCOMPARE(boxOverShownWindow, !errors.isEmpty());
    // A list named on the command line is not stored as the current list file name, whether it
    // loads or not.
    QCOMPARE(program.Values().ListFileName, QByteArray());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
