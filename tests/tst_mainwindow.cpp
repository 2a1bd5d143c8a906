/*
 * Drives a TMainDialog through its menu items, buttons, header and drag and drop, and checks the
 * grid's cells, the status line, and the dialogs, shell calls, beeps and error boxes that the
 * fixture records. A typical test queues the chooser's answer, triggers a command, then reads the
 * CellStore and the records. Tests of the start itself prepare a settings or registry file and
 * build another window, because startup runs while the window is constructed. In the CellStore row
 * 0 is the header and files begin at row 1, whereas model indexes count from the first file row,
 * so model row r is cell row r + 1.
 */
#include "app/AboutDlg.h"
#include "app/FileDrop.h"
#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "grid/TSortGrid.h"
#include "platform/PathText.h"
#include "platform/StatusCodes.h"
#include "support/Contrast.h"
#include "support/DarkTheme.h"
#include "support/GridEditor.h"
#include "support/HeaderClicks.h"
#include "support/ReferenceFingerprint.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <functional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sys/stat.h>

namespace {

// One menu's items in order: object name and caption; separators as "-".
using MenuItems = QList<QPair<QString, QString>>;

} // namespace

// Qt Test runs the private slots as test functions, once per row where a slot has a _data partner,
// with init before and cleanup after every run. A test therefore starts from a new window and a
// new fixture, and nothing one data row does to them is seen by the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stateRightAfterStart();
    void menuBar_data();
    void menuBar();
    void toolBar_data();
    void toolBar();
    void everyCommandRunsItsHandler_data();
    void everyCommandRunsItsHandler();
    void columnRuleOnResize();
    void columnRuleUndoesDividerDrag();
    void showErrTexts_data();
    void showErrTexts();
    void showErrBeepsOncePerCallWithSound();
    void showErrPaintsOnlyWhatChanges();
    void statusLineOutlivesOtherCommands();
    void verifyThroughWindow();
    void sortedRowsKeepTheirFiles();
    void exceptionInHandlerReachesErrorBox();
    void exitClosesWithUnsavedList();
    void settingsReachTheCommands();
    void saveAsIntoMissingFolderRefusedByDialog();
    void fifoInPlaceOfAStartupFile_data();
    void fifoInPlaceOfAStartupFile();
    void badSoundValueStopsStartupSteps();
    void columnRuleUndoesDividerDoubleClick_data();
    void columnRuleUndoesDividerDoubleClick();
    void headerRowIs24High();
    void colorsFromThePalette_data();
    void colorsFromThePalette();
    void toolBarPicturesInsideFrames();
    void longCellsShownCheaplyAndSavedWhole();
    void longNameEditedInPlace_data();
    void longNameEditedInPlace();
    void statusTipSaysWhyRowFailed();
    void statusTipStaysTrueAndReachesAssistiveTechnology();
    void everyObjectAScreenReaderReachesHasAName();
    void openEditorShowsWhatGenerateAndVerifyWrote();
    void listOpenedFillsOnlyTheGrid();
    void missingListOpenedShowsError();
    void fileUris_data();
    void fileUris();
    void droppedFilesMakeFreshList();
    void filesDroppedFromExplorer();
    void dropsRefused_data();
    void dropsRefused();
    void clearCountsOnlyTheDialog_data();
    void clearCountsOnlyTheDialog();

private:
    void triggerItem(const char *name);
    // The window works with the fixture's values and services, so the fixture has to live longer.
    // Declared in this order, the members are also destroyed window first if cleanup has not done
    // it.
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<TMainDialog> m_window;
};

void TestMainWindow::init()
{
    m_fx = std::make_unique<WindowFixture>();
    m_window = m_fx->makeWindow();
}

// The order matters: the window goes first because it still refers to the services and values the
// fixture owns.
void TestMainWindow::cleanup()
{
    m_window.reset();
    m_fx.reset();
}

// Finds the item by object name, not by caption. If it is missing, QVERIFY2 records the failure
// but returns only from this helper; the calling test runs on to its own checks, so the first
// message in the log is the one to read.
void TestMainWindow::triggerItem(const char *name)
{
    auto *item = m_window->findChild<QAction *>(QLatin1String(name));
    QVERIFY2(item, name);
    item->trigger();
}

void TestMainWindow::stateRightAfterStart()
{
    // The same state is checked hidden and then shown, so a layout or resize event that comes with
    // showing the window may not disturb the sizes, the headings or the empty status line.
    for (bool shown : {false, true}) {
        if (shown) {
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        }
        const CellStore &cells = m_window->Cells();
        // The header counts as a row: a window that has just started has the header and one blank
        // file row.
        QCOMPARE(cells.RowCount(), 2);
        QCOMPARE(cells.Cells(0, 0), QByteArray("Status"));
        QCOMPARE(cells.Cells(1, 0), QByteArray("Fingerprint"));
        QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
        for (int col = 0; col < 3; ++col)
            QCOMPARE(cells.Cells(col, 1), QByteArray());
        TSortGrid *grid = m_window->SortGrid1();
        // The widths hang together with the panel's: 632 for Panel3 less 40, 300 and 6 leaves 286
        // for the last column. The same sum, as width - 346, is checked at other sizes in
        // columnRuleOnResize.
        QCOMPARE(grid->ColWidths(0), 40);
        QCOMPARE(grid->ColWidths(1), 300);
        QCOMPARE(grid->ColWidths(2), 286);
        QCOMPARE(m_window->StatusText(), QString());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quorvid 3.4"));
        QCOMPARE(m_fx->values.MainCaption, QStringLiteral("Quorvid 3.4"));
        QCOMPARE(m_window->findChild<QWidget *>(QStringLiteral("Panel3"))->width(), 632);
        QCOMPARE(m_window->findChild<QWidget *>(QStringLiteral("Panel2"))->height(), 33);
        QCOMPARE(m_window->statusBar()->height(), 19);
        QCOMPARE(m_window->statusBar()->objectName(), QStringLiteral("StatusBar"));
    }
    // Separators and the actions that merely open a menu are left out. Of the commands that
    // remain, Save alone starts disabled, since there is no list file yet to save to.
    for (QAction *item : m_window->findChildren<QAction *>()) {
        if (item->isSeparator() || item->menu())
            continue;
        QCOMPARE(item->isEnabled(), item->objectName() != QLatin1String("SaveFingerprints1"));
    }
    for (QToolButton *button : m_window->findChildren<QToolButton *>())
        QVERIFY(button->isEnabled());
}

void TestMainWindow::menuBar_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MenuItems>("items");
    // The object name of the File menu is Run1 and that of the Run menu is Run2. Lookups go by
    // these names, and separators have names as well, so the names are compared in order together
    // with the captions.
    QTest::addRow("File") << "Run1"
                          << "&File"
                          << MenuItems{{"SelectFingerprints1", "S&elect..."},
                                       {"Load1", "&Load..."},
                                       {"N4", "-"},
                                       {"SaveFingerprints1", "&Save"},
                                       {"SaveAsFingerprints1", "Save &As..."},
                                       {"N1", "-"},
                                       {"Exit1", "E&xit"}};
    QTest::addRow("Run") << "Run2"
                         << "&Run"
                         << MenuItems{{"GenerateFingerprints1", "&Generate"},
                                      {"VerifyFingerprints1", "&Verify"},
                                      {"N5", "-"},
                                      {"Clear1", "&Clear"}};
    QTest::addRow("Internet") << "Internet1"
                              << "&Internet"
                              << MenuItems{{"HomePage1", "&Home Page..."},
                                           {"TechSupport1", "&Tech Support..."},
                                           {"Downloads1", "&Downloads..."}};
    QTest::addRow("Help") << "Help1"
                          << "&Help"
                          << MenuItems{
                                 {"HelpTopics1", "Help &Topics"},       {"N2", "-"},
                                 {"Instructions1", "&Instructions..."}, {"Norices1", "&Notices..."},
                                 {"ShowLicense1", "Show &License..."},  {"N3", "-"},
                                 {"AboutQuorvid1", "&About Quorvid..."}};
}

void TestMainWindow::menuBar()
{
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(MenuItems, items);
    static const QStringList menuOrder{"Run1", "Run2", "Internet1", "Help1"};

    const QList<QAction *> barItems = m_window->menuBar()->actions();
    // Comparing the sizes first keeps the at() calls below within the list; a missing menu then
    // fails here with a message and not with an assertion inside Qt. The items of the menu are
    // guarded in the same way further down.
    QCOMPARE(barItems.size(), menuOrder.size());
    // The menu's place in menuOrder is its expected place in the bar: "Internet1" is at index 2,
    // so the third item of the bar must open it.
    QAction *barItem = barItems.at(menuOrder.indexOf(menu));
    QVERIFY(barItem->menu());
    QCOMPARE(barItem->menu()->objectName(), menu);
    QCOMPARE(barItem->text(), caption);

    const QList<QAction *> actions = barItem->menu()->actions();
    QCOMPARE(actions.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(actions.at(i)->objectName(), items.at(i).first);
        if (items.at(i).second == QLatin1String("-"))
            QVERIFY(actions.at(i)->isSeparator());
        else
            QCOMPARE(actions.at(i)->text(), items.at(i).second);
        // No item may have a key shortcut, separators included; the ampersands in the captions are
        // mnemonics and do not count as shortcuts here.
        QVERIFY(actions.at(i)->shortcut().isEmpty());
    }
}

void TestMainWindow::toolBar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("hint");
    // Positions are relative to Panel2, which the test checks to be the parent. Buttons of a pair
    // touch, 2 + 26 = 28, and the pairs are 4 pixels apart: Load ends at 28 + 26 = 54 and Generate
    // begins at 58.
    QTest::addRow("Select") << "ButSelect" << QRect(2, 4, 26, 26) << "Select Files";
    QTest::addRow("Load") << "ButLoad" << QRect(28, 4, 26, 26) << "Load From File";
    QTest::addRow("Generate") << "ButGenerate" << QRect(58, 4, 26, 26) << "Generate Fingerprints";
    QTest::addRow("Verify") << "ButVerify" << QRect(84, 4, 26, 26) << "Verify Fingerprints";
}

void TestMainWindow::toolBar()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, hint);
    auto *button = m_window->findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("Panel2"));
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->accessibleName(), hint);
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // A text on the button is allowed as long as the icon-only style keeps it from being drawn.
    QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
    // Its own picture, and the same drawn at twice the size.
    QCOMPARE(button->icon().availableSizes(), (QList<QSize>{QSize(24, 24), QSize(48, 48)}));
    QVERIFY(!button->icon().isNull());
}

void TestMainWindow::everyCommandRunsItsHandler_data()
{
    // Each row names a menu item or a tool button and the one effect expected of it, written the
    // way the test words what it finds. A command that is on both the menu and the tool bar has
    // two rows with the same effect, which shows that both lead to the same handler.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("effect");

    // The program folder differs from run to run, so a row writes this mark in its place and the
    // test puts the same mark into the recorded shell calls before comparing.
    const QString folder = QStringLiteral("<folder>");
    const QString site = QStringLiteral("https://www.kelmaris.example/");
    const QString select = QStringLiteral("dialog Add Files To List");
    const QString load = QStringLiteral("dialog Load Files From List");
    const QString generate =
        QStringLiteral("fingerprint ") + QString::fromLatin1(EmptyFileFingerprint);
    // Row 1 has a file but no fingerprint when Verify runs, and a row without a fingerprint counts
    // as bad.
    const QString verify = QStringLiteral("status NOK");
    QTest::addRow("File/Select") << "SelectFingerprints1" << select;
    QTest::addRow("button Select") << "ButSelect" << select;
    QTest::addRow("File/Load") << "Load1" << load;
    QTest::addRow("button Load") << "ButLoad" << load;
    QTest::addRow("File/Save") << "SaveFingerprints1"
                               << "status line No open file to save to";
    QTest::addRow("File/Save As") << "SaveAsFingerprints1"
                                  << "dialog Save List As";
    QTest::addRow("File/Exit") << "Exit1"
                               << "closed";
    QTest::addRow("Run/Generate") << "GenerateFingerprints1" << generate;
    QTest::addRow("button Generate") << "ButGenerate" << generate;
    QTest::addRow("Run/Verify") << "VerifyFingerprints1" << verify;
    QTest::addRow("button Verify") << "ButVerify" << verify;
    // After Clear only the header is left, because no file dialog has been shown before it: Clear
    // keeps as many blank rows as the last showing returned files, here none.
    QTest::addRow("Run/Clear") << "Clear1"
                               << "rows 1";
    QTest::addRow("Internet/Home Page")
        << "HomePage1" << QStringLiteral("shellExecute open|%1|||1").arg(site);
    QTest::addRow("Internet/Tech Support")
        << "TechSupport1" << QStringLiteral("shellExecute open|%1support.html|||1").arg(site);
    QTest::addRow("Internet/Downloads")
        << "Downloads1" << QStringLiteral("shellExecute open|%1freebies.html|||1").arg(site);
    QTest::addRow("Help/Help Topics")
        << "HelpTopics1" << QStringLiteral("winHelp %1Quorvid.hlp 11 0").arg(folder);
    QTest::addRow("Help/Instructions")
        << "Instructions1"
        << QStringLiteral("shellExecute open|notepad.exe|instruct.txt|%1|1").arg(folder);
    QTest::addRow("Help/Notices")
        << "Norices1"
        << QStringLiteral("shellExecute open|notepad.exe|release.txt|%1|1").arg(folder);
    QTest::addRow("Help/Show License")
        << "ShowLicense1"
        << QStringLiteral("shellExecute open|notepad.exe|license.txt|%1|1").arg(folder);
    QTest::addRow("Help/About") << "AboutQuorvid1"
                                << "about shown";
}

// Runs one command and gathers everything it visibly did into a list of strings. The list must
// hold exactly the expected entry, so a handler that does its work and something else besides
// fails just like one that does nothing.
void TestMainWindow::everyCommandRunsItsHandler()
{
    QFETCH(QString, name);
    QFETCH(QString, effect);

    TAboutDialog about(m_fx->values);
    m_window->setAboutDialog(&about);
    m_window->show();
    // The Internet rows expect a shell call and not the "Web browser not installed." text in the
    // status line.
    m_fx->values.BrowserInstalled = true;
    const QByteArray empty = writeFile(m_fx->programDir.filePath(QStringLiteral("empty")), {});
    // Row 1 is filled in place, so the grid still has two rows. Any other row count seen
    // afterwards was caused by the command.
    m_window->Cells().SetCells(FileNameColumn, 1, empty);
    bool aboutShown = false;
    if (name == QLatin1String("AboutQuorvid1")) {
        // The About box keeps the triggering call from returning until it is closed. The timer has
        // to be set before the command runs: it fires in the box's own event loop, notes that the
        // box is visible and modal, and closes it.
        QTimer::singleShot(0, &about, [&] {
            aboutShown = about.isVisible() && about.isModal();
            about.CloseButClick();
        });
    }

    // The name is looked up as a button first and as a menu item second. Buttons get a real mouse
    // click, so the click must also reach the button where it lies in the window.
    auto *button = m_window->findChild<QToolButton *>(name);
    if (button) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        auto *item = m_window->findChild<QAction *>(name);
        QVERIFY(item);
        item->setEnabled(true); // Save is enabled by Save As; here it is reached directly
        item->trigger();
    }

    // The effects are collected in a fixed order: dialogs asked for, shell calls, status line,
    // grid, window closed, About shown. With one expected entry per row the order shows only in a
    // failure message.
    QStringList effects;
    for (const FileRequest &request : m_fx->chooser.requests)
        effects << QStringLiteral("dialog ") + request.title;
    const QString folder = QString::fromLocal8Bit(m_fx->services().programFolder);
    for (QString call : m_fx->shell.calls)
        effects << call.replace(folder, QStringLiteral("<folder>"));
    if (!m_window->StatusText().isEmpty())
        effects << QStringLiteral("status line ") + m_window->StatusText();
    const CellStore &cells = m_window->Cells();
    // At most one grid effect is reported: a changed row count hides the cells, and a Status hides
    // a fingerprint. Generate thus reports its fingerprint only because it leaves the Status cell
    // empty.
    if (cells.RowCount() != 2)
        effects << QStringLiteral("rows %1").arg(cells.RowCount());
    else if (!cells.Cells(StatusColumn, 1).isEmpty())
        effects << QStringLiteral("status ") + QString::fromLatin1(cells.Cells(StatusColumn, 1));
    else if (!cells.Cells(FingerprintColumn, 1).isEmpty())
        effects << QStringLiteral("fingerprint ") +
                       QString::fromLatin1(cells.Cells(FingerprintColumn, 1));
    if (!m_window->isVisible())
        effects << QStringLiteral("closed");
    if (aboutShown)
        effects << QStringLiteral("about shown");
    // Verify also reports its mismatch in the status line.
    effects.removeAll(QStringLiteral("status line Attention bad fingerprints"));

    QCOMPARE(effects, QStringList{effect});
    QVERIFY(m_fx->errorBox.shown.isEmpty());
}

void TestMainWindow::columnRuleOnResize()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *panel3 = m_window->findChild<QWidget *>(QStringLiteral("Panel3"));
    TSortGrid *grid = m_window->SortGrid1();
    // The window first grows, then shrinks, then takes a size in between. The first two columns
    // stay fixed and the last takes the rest: 900 gives 554, 500 gives 154 and 640 gives 294. The
    // height changes on each pass as well and must have no influence.
    for (int width : {900, 500, 640}) {
        m_window->resize(width, m_window->height() + 37);
        // A shown window may get its new size from the window system later than resize() returns,
        // so the test waits for the panel before it reads the column widths.
        QTRY_COMPARE(panel3->width(), width);
        QCOMPARE(grid->ColWidths(0), 40);
        QCOMPARE(grid->ColWidths(1), 300);
        QCOMPARE(grid->ColWidths(2), width - 346);
    }
}

void TestMainWindow::columnRuleUndoesDividerDrag()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TSortGrid *grid = m_window->SortGrid1();
    QHeaderView *header = grid->horizontalHeader();
    QWidget *viewport = header->viewport();
    // The last pixel of column 0, just left of where column 1 begins, lies within the zone where
    // the header takes a press as a grip on the divider.
    const int divider = header->sectionViewportPosition(1) - 1;
    const int y = header->height() / 2;

    // The events go to the header's viewport, which is the widget that receives the mouse in a Qt
    // scroll area. The drag moves the divider 60 pixels to the right and would leave column 0
    // about 100 wide if the rule did not set the widths again.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(divider, y));
    QTest::mouseMove(viewport, QPoint(divider + 60, y));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(divider + 60, y));

    QCOMPARE(grid->ColWidths(0), 40);
    QCOMPARE(grid->ColWidths(1), 300);
    QCOMPARE(grid->ColWidths(2), 286);
    // Nor did the release over the header sort anything or lose the header.
    QCOMPARE(m_window->Cells().Cells(0, 0), QByteArray("Status"));
}

void TestMainWindow::showErrTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Three codes have a text of their own. All others, whether below, between or above them, get
    // the same fallback text, so the line is never left empty or out of date after a call.
    QTest::addRow("1 no list file") << 1 << "No open file to save to";
    QTest::addRow("2 bad fingerprints") << 2 << "Attention bad fingerprints";
    QTest::addRow("4 no browser") << 4 << "Web browser not installed.";
    QTest::addRow("0 not in the table") << 0 << "Unknow error occurred.";
    QTest::addRow("3 not in the table") << 3 << "Unknow error occurred.";
    QTest::addRow("negative") << -1 << "Unknow error occurred.";
}

void TestMainWindow::showErrTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    m_window->ShowErr(code);
    QCOMPARE(m_window->StatusText(), text);
    QCOMPARE(m_fx->beeper.beeps, 0); // Sound is off
}

void TestMainWindow::showErrBeepsOncePerCallWithSound()
{
    // The setting is switched on after the window has been built, so ShowErr has to look at it on
    // each call.
    m_fx->values.SoundEnabled = true;
    m_window->ShowErr(2);
    m_window->ShowErr(2);
    QCOMPARE(m_window->StatusText(), QStringLiteral("Attention bad fingerprints"));
    QCOMPARE(m_fx->beeper.beeps, 2);
    // A code without its own text beeps like the others.
    m_window->ShowErr(7);
    QCOMPARE(m_fx->beeper.beeps, 3);
}

namespace {

// Counts the paint events that reach a widget.
class PaintCounter : public QObject
{
public:
    // The counter sees the widget's events before the widget does. Qt drops the filter when the
    // counter is destroyed, so a counter may go out of scope while its widget lives on.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints itself as usual while it is being
        // counted.
        return false;
    }
};

} // namespace

void TestMainWindow::showErrPaintsOnlyWhatChanges()
{
    m_fx->values.SoundEnabled = true;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *status = m_window->findChild<QLabel *>(QStringLiteral("StatusText"));
    QVERIFY(status);
    // Paint events still waiting from the showing of the window are delivered now, before the
    // counter is attached; otherwise they would be counted as the work of ShowErr.
    QCoreApplication::processEvents();
    const PaintCounter counter(status);

    // A new text is painted before the call returns, with no event loop in between; the same
    // text again is not painted again, but beeps as every call does.
    const struct
    {
        int code;
        // The total so far, not the paints of this one call. Code 2 three times paints once, code
        // 1 brings the total to 2, code 2 again to 3. Codes 9 and 8 share the fallback text, so 9
        // brings it to 4 and 8 leaves it there.
        int paints;
    } calls[] = {{2, 1}, {2, 1}, {2, 1}, {1, 2}, {1, 2}, {2, 3}, {9, 4}, {8, 4}};
    int beeps = 0;
    for (const auto &call : calls) {
        m_window->ShowErr(call.code);
        QCOMPARE(counter.paints, call.paints);
        QCOMPARE(m_fx->beeper.beeps, ++beeps);
    }
    QCOMPARE(m_window->StatusText(), QStringLiteral("Unknow error occurred."));
}

void TestMainWindow::statusLineOutlivesOtherCommands()
{
    m_window->ShowErr(1);
    // The chosen path names a file that this test does not create. Listing it, running Generate
    // over it and clearing the grid must all leave the earlier message standing.
    m_fx->chooser.answer({QFile::encodeName(m_fx->programDir.path()) + "/x"});
    triggerItem("SelectFingerprints1");
    triggerItem("GenerateFingerprints1");
    triggerItem("Clear1");
    QCOMPARE(m_window->StatusText(), QStringLiteral("No open file to save to"));
    // The message stays also where Qt would clear a temporary status message.
    m_window->statusBar()->clearMessage();
    QCOMPARE(m_window->StatusText(), QStringLiteral("No open file to save to"));
}

void TestMainWindow::verifyThroughWindow()
{
    m_fx->values.SoundEnabled = true;
    QList<QByteArray> files;
    // File i ends up in row i + 1, because the header takes row 0. The contents differ, so a
    // fingerprint written to the wrong row would show up in Verify.
    for (int i = 0; i < 4; ++i)
        files << writeFile(m_fx->programDir.filePath(QStringLiteral("f%1").arg(i)),
                           QByteArray("content ") + char('0' + i));
    m_fx->chooser.answer(files);
    triggerItem("SelectFingerprints1");
    triggerItem("GenerateFingerprints1");
    triggerItem("VerifyFingerprints1");
    CellStore &cells = m_window->Cells();
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(cells.Cells(StatusColumn, row), QByteArray("OK"));
    QCOMPARE(m_window->StatusText(), QString());
    QCOMPARE(m_fx->beeper.beeps, 0);

    // Changes all files but the first, so rows 2 to 4 must fail while row 1 stays "OK".
    for (int i = 1; i < 4; ++i)
        writeFile(QFile::decodeName(files.at(i)), "changed");
    triggerItem("VerifyFingerprints1");
    QCOMPARE(cells.Cells(StatusColumn, 1), QByteArray("OK"));
    for (int row = 2; row <= 4; ++row)
        QCOMPARE(cells.Cells(StatusColumn, row), QByteArray("NOK"));
    QCOMPARE(m_window->StatusText(), QStringLiteral("Attention bad fingerprints"));
    // One beep for each bad row, although the status line shows its text just once.
    QCOMPARE(m_fx->beeper.beeps, 3);
}

// Rows move when the grid is sorted, and the commands must go by the path now in a row, not by the
// order in which the dialog returned the files.
void TestMainWindow::sortedRowsKeepTheirFiles()
{
    QList<QByteArray> files;
    // Given out of order, and with each file's name as its contents, so the sort really moves rows
    // and no two fingerprints are alike.
    for (const char *name : {"b", "c", "a"})
        files << writeFile(m_fx->programDir.filePath(QLatin1String(name)), name);
    m_fx->chooser.answer(files);
    triggerItem("SelectFingerprints1");
    m_window->Cells().SortRows(FileNameColumn, Qt::AscendingOrder);
    triggerItem("GenerateFingerprints1");
    CellStore &cells = m_window->Cells();
    for (int row = 1; row <= 3; ++row) {
        // The expected value is computed from the path that stands in the row after sorting. The
        // result is empty if the file cannot be read, hence the check before it is dereferenced.
        const auto expected = ReferenceFingerprint(cells.Cells(FileNameColumn, row));
        QVERIFY(expected);
        QCOMPARE(cells.Cells(FingerprintColumn, row), *expected);
    }
    QVERIFY(cells.Cells(FileNameColumn, 1).endsWith("/a"));
    // This sorts the rows by their fingerprints, after which Verify succeeds only if each
    // fingerprint has moved together with its file name.
    m_window->Cells().SortRows(FingerprintColumn, Qt::DescendingOrder);
    triggerItem("VerifyFingerprints1");
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(cells.Cells(StatusColumn, row), QByteArray("OK"));
}

void TestMainWindow::exceptionInHandlerReachesErrorBox()
{
    class ThrowingChooser final : public FileChooser
    {
    public:
        std::optional<QList<QByteArray>> choose(const FileRequest &) override
        {
            throw Exception(QStringLiteral("The dialog failed"));
        }
    } throwing;
    MainDialogServices services = m_fx->services();
    // The same services as the fixture's, in the order of the struct's fields, with only the
    // chooser exchanged. The window goes on using the throwing chooser, which is declared before
    // the window and so is destroyed after it.
    MainDialogServices broken{
        throwing,          services.errorBox,   services.beeper,       services.shell,
        services.registry, services.fileSystem, services.programFolder};
    ProgramValues values;
    TMainDialog window(values, broken);
    for (const char *item : {"SelectFingerprints1", "Load1", "SaveAsFingerprints1"})
        window.findChild<QAction *>(QLatin1String(item))->trigger();
    // One box for each of the three commands. The box shows the exception's text with a full stop
    // added: "The dialog failed" becomes "The dialog failed.".
    QCOMPARE(m_fx->errorBox.shown, QStringList(3, QStringLiteral("The dialog failed.")));
    // The window carries on.
    window.findChild<QAction *>(QStringLiteral("Clear1"))->trigger();
    QCOMPARE(window.Cells().RowCount(), 1);
}

void TestMainWindow::exitClosesWithUnsavedList()
{
    m_window->show();
    m_fx->chooser.answer({"/somewhere/file"});
    triggerItem("SelectFingerprints1");
    triggerItem("Exit1");
    QVERIFY(!m_window->isVisible());
    // The single request is the one that Select itself made.
    QVERIFY(m_fx->chooser.requests.size() == 1); // nothing asked about saving
    QVERIFY(m_fx->errorBox.shown.isEmpty());
}

void TestMainWindow::settingsReachTheCommands()
{
    // Uses a fixture of its own, since the window made by init has already been through its start.
    // The settings file must be written before makeWindow, as the constructor is what reads it.
    WindowFixture fx;
    fx.writeSettings("[Settings]\r\nSound=1\r\n[Filters]\r\nz=Lists|*.fpt\r\na=All files|*\r\n");
    auto window = fx.makeWindow();
    QVERIFY(fx.errorBox.shown.isEmpty());
    QVERIFY(fx.values.SoundEnabled);
    // The filters are joined in the order of the file and not by key, so z comes before a. Keys
    // are dropped and each value is followed by a bar: "Lists|*.fpt" and "All files|*" give the
    // string expected here.
    QCOMPARE(fx.values.DialogFilter, QStringLiteral("Lists|*.fpt|All files|*|"));
    QVERIFY(fx.values.BrowserInstalled);

    // All three file dialogs must be given the filter from the settings.
    for (const char *item : {"SelectFingerprints1", "Load1", "SaveAsFingerprints1"})
        window->findChild<QAction *>(QLatin1String(item))->trigger();
    QCOMPARE(fx.chooser.requests.size(), 3);
    for (const FileRequest &request : fx.chooser.requests)
        QCOMPARE(request.filter, QStringLiteral("Lists|*.fpt|All files|*|"));

    window->ShowErr(2);
    QCOMPARE(fx.beeper.beeps, 1);
}

void TestMainWindow::saveAsIntoMissingFolderRefusedByDialog()
{
    // The chooser turns down a path whose folder does not exist and notes it as refused. For the
    // window this is a dialog without a result: no list file is remembered, Save stays disabled
    // and the folder is not created.
    m_fx->chooser.refuseLikeDialog = true;
    const QByteArray missing = QFile::encodeName(m_fx->programDir.filePath(QStringLiteral("gone")));
    m_fx->chooser.answer({missing + "/list.fpt"});
    triggerItem("SaveAsFingerprints1");
    QCOMPARE(m_fx->chooser.refused, QList<QByteArray>{missing + "/list.fpt"});
    QCOMPARE(m_fx->values.ListFileName, QByteArray());
    QVERIFY(!m_window->findChild<QAction *>(QStringLiteral("SaveFingerprints1"))->isEnabled());
    QVERIFY(m_fx->errorBox.shown.isEmpty());
    QVERIFY(!QFileInfo::exists(QFile::decodeName(missing)));
}

void TestMainWindow::fifoInPlaceOfAStartupFile_data()
{
    QTest::addColumn<bool>("store"); // else the settings file
    QTest::addColumn<QStringList>("shown");
    // A FIFO in place of the registry store is reported as an error, while one in place of the
    // settings file passes without a message.
    QTest::addRow("registry store") << true << QStringList{"Failed to create key Settings."};
    QTest::addRow("settings file") << false << QStringList{};
}

void TestMainWindow::fifoInPlaceOfAStartupFile()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: a FIFO");
#else
    QFETCH(bool, store);
    QFETCH(QStringList, shown);
    WindowFixture fx;
    const QString path = store ? fx.configDir.filePath(QStringLiteral("Quorvid.reg"))
                               : fx.programDir.filePath(QStringLiteral("Quorvid.dat"));
    // Opening a FIFO for reading normally blocks until something opens it for writing, which is
    // why a start that simply opened the path would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // This filter must not turn up in the values: the failed store ends the startup steps before
    // the settings are taken over, so DialogFilter is expected to be empty in both rows.
    if (store)
        fx.writeSettings("[Filters]\na=All files|*\n");

    // No one writes to the FIFO: a start that waited for it would never end.
    QElapsedTimer clock;
    clock.start();
    // The fixture's store was read before the FIFO was made; a new start reads it again.
    FileRegistry registry(fx.configDir.filePath(QStringLiteral("Quorvid.reg")), fx.fileSystem,
                          [] { return true; });
    MainDialogServices services = fx.services();
    ProgramValues values;
    TMainDialog window(values,
                       {services.chooser, services.errorBox, services.beeper, services.shell,
                        registry, services.fileSystem, services.programFolder});
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(fx.errorBox.shown, shown);
    QCOMPARE(values.DialogFilter, QString());
    // With the settings file as a FIFO the start runs on and the browser is found; with the store
    // as a FIFO it stops before that step.
    QCOMPARE(values.BrowserInstalled, !store);
    // The FIFO is still there and has not been replaced by a regular file.
    QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
#endif
}

void TestMainWindow::badSoundValueStopsStartupSteps()
{
    WindowFixture fx;
    fx.writeSettings("[Filters]\na=All files|*\n");
    QFile store(fx.configDir.filePath(QStringLiteral("Quorvid.reg")));
    QVERIFY(store.open(QIODevice::WriteOnly));
    // The value is stored under the right key but as a number, a type that the reading of Sound
    // does not accept. The start must report this and must not take the 1 for "on".
    store.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"
                "\"Sound\"=dword:00000001\n");
    store.close();

    // The second round shows that a failed start changes nothing that would make the next one turn
    // out differently.
    for (int start = 0; start < 2; ++start) {
        // Both rounds share the fixture's error box, so the first round's message has to be
        // removed before the second is compared.
        fx.errorBox.shown.clear();
        // Each start reads the store afresh.
        FileRegistry registry(store.fileName(), m_fx->fileSystem, [] { return true; });
        MainDialogServices services = fx.services();
        ProgramValues values;
        TMainDialog window(values,
                           {services.chooser, services.errorBox, services.beeper, services.shell,
                            registry, services.fileSystem, services.programFolder});
        QCOMPARE(fx.errorBox.shown, QStringList{QStringLiteral("Invalid data type for 'Sound'.")});
        QVERIFY(!values.SoundEnabled);
        QCOMPARE(values.DialogFilter, QString());
        QVERIFY(!values.BrowserInstalled);
        // The steps after the failing one did not run; the window still opens.
        QCOMPARE(window.Cells().Cells(0, 0), QByteArray());
        QCOMPARE(values.MainCaption, QString());
        // An override cursor set during the start must be gone even though the steps were cut
        // short, or it would stay over the whole application.
        QVERIFY(!QGuiApplication::overrideCursor());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
}

void TestMainWindow::columnRuleUndoesDividerDoubleClick_data()
{
    // Supplies the col and secondPress values that the test fetches, for the grid's number of
    // columns.
    addDividerRows(CellStore::ColCount);
}

void TestMainWindow::columnRuleUndoesDividerDoubleClick()
{
    QFETCH(int, col);
    QFETCH(bool, secondPress);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TSortGrid *grid = m_window->SortGrid1();
    QHeaderView *header = grid->horizontalHeader();
    // Qt fits the column to its contents; each fit is a width change of the grid.
    int fits = 0;
    // Counts the double clicks that the header itself recognised as being on a divider. Without
    // this the width checks would also pass if the click had missed, since then nothing would have
    // changed the widths in the first place.
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [&] { ++fits; });

    doubleClickDivider(header, col, secondPress);

    QCOMPARE(fits, 1);
    QCOMPARE(grid->ColWidths(0), 40);
    QCOMPARE(grid->ColWidths(1), 300);
    QCOMPARE(grid->ColWidths(2), 286);
    QCOMPARE(m_window->Cells().Cells(0, 1), QByteArray()); // nothing sorted
}

void TestMainWindow::headerRowIs24High()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TSortGrid *grid = m_window->SortGrid1();
    QCOMPARE(grid->horizontalHeader()->height(), 24);
    // Row 0 here is the first file row, since the view keeps its header apart from the rows.
    QCOMPARE(grid->rowHeight(0), 24);
    // Row 1 begins 24 pixels below the header's top, and 24 pixels later row 2 would.
    const QPoint top = grid->horizontalHeader()->mapTo(grid, QPoint(0, 0));
    // The header and the rows live in different widgets, each with its own origin, so both
    // positions are mapped to the grid before they are subtracted.
    QCOMPARE(grid->viewport()->mapTo(grid, QPoint(0, grid->rowViewportPosition(0))).y() - top.y(),
             24);
}

void TestMainWindow::colorsFromThePalette_data()
{
    addPaletteRows();
}

void TestMainWindow::colorsFromThePalette()
{
    // The window as a user has it, with every kind of text in it, in a light and a dark scheme:
    // the grid takes the palette's base and text colours, and every text stands out from its
    // ground by at least 4.5:1 in the picture of the window.
    QFETCH(bool, dark);
    // The theme is set before the fixture and the window exist, so the window is built under it.
    // Being declared first, it is also destroyed last.
    std::optional<DarkTheme> theme;
    if (dark)
        theme.emplace();
    WindowFixture fx;
    const QList<QByteArray> files = {
        writeFile(fx.programDir.filePath(QStringLiteral("report.txt")), "a"),
        writeFile(fx.programDir.filePath(QStringLiteral("notes.txt")), "b")};
    fx.chooser.answer(files);
    auto window = fx.makeWindow();
    window->findChild<QAction *>(QStringLiteral("SelectFingerprints1"))->trigger();
    window->findChild<QAction *>(QStringLiteral("GenerateFingerprints1"))->trigger();
    // Only the second file is changed after Generate. Verify then leaves one "OK" and one "NOK"
    // and puts its message in the status line, so all of these texts are in the picture.
    writeFile(QFile::decodeName(files[1]), "changed");
    window->findChild<QAction *>(QStringLiteral("VerifyFingerprints1"))->trigger();
    QVERIFY(showAsUsed(*window));
    TSortGrid *grid = window->SortGrid1();
    QCOMPARE(grid->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(grid->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));

    // The open editor's text as typed, not as selected: a selection takes the palette's
    // highlight colours, which are the desktop's to choose.
    QLineEdit *editor = shownEditor(*grid);
    QVERIFY(editor);
    editor->deselect();
    QCoreApplication::processEvents();
    const QImage picture = window->grab().toImage();
    // Turns a rectangle of a child widget into one of the window, because the picture is taken of
    // the whole window.
    const auto in = [&](const QWidget *widget, const QRect &rect) {
        return QRect(widget->mapTo(window.get(), rect.topLeft()), rect.size());
    };
    struct Text
    {
        const char *what;
        QRect area;
    };
    QList<Text> texts;
    // The order of the list matters below, where entry 1 is taken as an ordinary cell. For each
    // column it holds the header, then row 1, then row 2, so entry 0 is the Status heading and
    // entry 1 the Status of the first file.
    for (int col = 0; col < 3; ++col) {
        texts.append({"header", in(grid->horizontalHeader()->viewport(),
                                   QRect(grid->horizontalHeader()->sectionViewportPosition(col), 0,
                                         grid->columnWidth(col), 24))});
        for (int row = 0; row < 2; ++row)
            texts.append(
                {"cell", in(grid->viewport(), grid->visualRect(grid->model()->index(row, col)))});
    }
    texts.append(
        {"status line", in(window->findChild<QLabel *>(QStringLiteral("StatusText")),
                           window->findChild<QLabel *>(QStringLiteral("StatusText"))->rect())});
    const QMenuBar *menus = window->menuBar();
    texts.append({"menu bar", in(menus, menus->actionGeometry(menus->actions().first()))});
    for (const Text &text : texts) {
        // Contrast is measured on the drawn pixels within the area and not on the palette, so a
        // text painted in a fixed colour that the scheme does not suit is found too.
        const TextPixels shown = textPixels(picture, text.area);
        QVERIFY2(shown.contrast() >= 4.5,
                 qPrintable(contrastReport(QStringLiteral("%1 at %2,%3")
                                               .arg(QLatin1String(text.what))
                                               .arg(text.area.x())
                                               .arg(text.area.y()),
                                           shown)));
    }
    // A cell that is not current shows the palette's base as its ground: dark in a dark scheme.
    const TextPixels cell = textPixels(picture, texts.at(1).area); // Status of row 1, "OK"
    QCOMPARE(QColor(cell.ground), QApplication::palette().color(QPalette::Base));
    // Also makes sure that the dark row of the test really ran in a dark scheme, and the light row
    // in a light one.
    QCOMPARE(relativeLuminance(cell.ground) < 0.2, dark);
}

void TestMainWindow::toolBarPicturesInsideFrames()
{
    // Each button shows its 24 x 24 picture pixel for pixel, not scaled (which would blend its
    // 16 colours into many), inside a frame of one pixel that the picture leaves alone, pressed
    // or not. For a screen of two device pixels to a pixel, the icon gives the picture drawn at
    // 48 x 48.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QList<std::pair<const char *, const char *>> buttons = {{"ButSelect", "select"},
                                                                  {"ButLoad", "load"},
                                                                  {"ButGenerate", "generate"},
                                                                  {"ButVerify", "verify"}};
    for (const auto &[name, picture] : buttons) {
        auto *button = m_window->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        QCOMPARE(button->size(), QSize(26, 26));
        const QImage own = QImage(QStringLiteral(":/pictures/%1.xpm").arg(QLatin1String(picture)))
                               .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(own.size(), QSize(24, 24));
        for (bool pressed : {false, true}) {
            button->setDown(pressed);
            const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // Holds only where a pixel of the widget is one pixel of the picture; the comparisons
            // below count on that.
            QCOMPARE(shown.size(), QSize(26, 26));
            int differing = 0; // of the picture's pixels that are not transparent
            // The button is 26 pixels wide and the picture 24, which leaves one pixel on each
            // side, so pixel (x, y) of the picture is found at (x + 1, y + 1). Transparent pixels
            // are skipped because the button's ground shows through them.
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    if (qAlpha(own.pixel(x, y)) != 0 &&
                        shown.pixel(x + 1, y + 1) != own.pixel(x, y))
                        ++differing;
            QVERIFY2(differing == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels differ from the picture")
                                    .arg(QLatin1String(name))
                                    .arg(differing)));
            // The frame: one colour along the top and left, another along the bottom and
            // right, swapped when pressed, and no pixel of the picture on it.
            const QPalette &colours = button->palette();
            const QRgb light = colours.color(QPalette::Light).rgb();
            const QRgb dark = colours.color(QPalette::Dark).rgb();
            // The top and left edges are read from 0 to 24, the right and bottom ones from 1 to
            // 25. The corners (25, 0) and (0, 25), where the two colours meet, are left out on
            // purpose of the ranges; (0, 0) and (25, 25) are covered.
            for (int i = 0; i < 25; ++i) {
                QCOMPARE(shown.pixel(i, 0), pressed ? dark : light);
                QCOMPARE(shown.pixel(0, i), pressed ? dark : light);
                QCOMPARE(shown.pixel(25, i + 1), pressed ? light : dark);
                QCOMPARE(shown.pixel(i + 1, 25), pressed ? light : dark);
            }
        }
        button->setDown(false);
        // At a ratio of 2.0 the icon has to give 48 device pixels for its 24, taken from the @2x
        // picture and not enlarged from the small one.
        const QPixmap twice = button->icon().pixmap(QSize(24, 24), 2.0);
        QCOMPARE(twice.size(), QSize(48, 48));
        QCOMPARE(twice.toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(QStringLiteral(":/pictures/%1@2x.xpm").arg(QLatin1String(picture)))
                     .convertToFormat(QImage::Format_ARGB32));
    }
}

void TestMainWindow::longCellsShownCheaplyAndSavedWhole()
{
    // A fingerprint of 20 million bytes and a name of 20 million bytes ("é" ten million times).
    const QByteArray fingerprint = QByteArray("0123456789ABCDEF:").repeated(20'000'000 / 17);
    const QByteArray name = QByteArray("\xC3\xA9").repeated(10'000'000);
    // A line of a list is the fingerprint, a plus sign, the name and CR LF. Load puts the folder
    // before the name, which is why the cell is checked only for how it ends.
    const QByteArray listPath = writeFile(m_fx->programDir.filePath(QStringLiteral("long.fpt")),
                                          fingerprint + '+' + name + "\r\n");
    m_fx->chooser.answer({listPath});
    triggerItem("Load1");
    CellStore &cells = m_window->Cells();
    QCOMPARE(cells.RowCount(), 2);
    QVERIFY(cells.Cells(FingerprintColumn, 1) == fingerprint);
    QVERIFY(cells.Cells(FileNameColumn, 1).endsWith(name));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The current cell, where the editor would open, is one of the long ones.
    m_window->SortGrid1()->setCurrentIndex(cells.index(0, FileNameColumn));
    QElapsedTimer painting;
    painting.start();
    for (int paint = 0; paint < 5; ++paint)
        QVERIFY(!m_window->grab().isNull());
    // Five paintings in under two seconds are possible only if the work depends on the text shown
    // and not on the length of the cell.
    QVERIFY2(painting.elapsed() < 2000, qPrintable(QString::number(painting.elapsed())));

    for (int col : {FingerprintColumn, FileNameColumn}) {
        const QString shown = cells.index(0, col).data().toString();
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The limit is in bytes of the stored cell while the size counts UTF-16 units. UTF-8 needs
        // at least one byte for each unit, so the shortened text cannot have more units than
        // ShownBytes; the 1 is for the ellipsis.
        QVERIFY(shown.size() <= CellStore::ShownBytes + 1);
    }
    // Showing the cells shortened must not have shortened what is stored.
    QVERIFY(cells.Cells(FingerprintColumn, 1) == fingerprint);
    QVERIFY(cells.Cells(FileNameColumn, 1).endsWith(name));

    // The list keeps the whole fingerprint; the name is cut to 255 bytes, as every name is.
    const QByteArray savedPath = m_fx->programDir.filePath(QStringLiteral("saved.fpt")).toUtf8();
    m_fx->chooser.answer({savedPath});
    triggerItem("SaveAsFingerprints1");
    QVERIFY(m_fx->errorBox.shown.isEmpty());
    // The cut goes by bytes and may fall inside a character: 255 bytes of this name are 127 whole
    // two-byte characters and the first byte of the next. The folder that Load put in front is not
    // part of the saved line.
    QVERIFY(readFile(savedPath) == fingerprint + '+' + name.left(255) + "\r\n");
}

void TestMainWindow::longNameEditedInPlace_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("openedByF2");
    // The two lengths lie on either side of the point up to which a cell opens its editor by
    // itself when it becomes current. The longer name opens only when asked for, with F2.
    QTest::addRow("10,000 bytes, editor open once the cell is current") << 10'000 << false;
    QTest::addRow("100,000 bytes, editor opened by F2") << 100'000 << true;
}

void TestMainWindow::longNameEditedInPlace()
{
    // A name of two-byte characters and a digit, longer than the grid shows, loaded from a list.
    QFETCH(int, bytes);
    QFETCH(bool, openedByF2);
    // Two bytes for each character and two digits give exactly the wanted length: for 10,000 it is
    // 4,999 characters, 9,998 bytes, plus "42".
    const QByteArray name = QByteArray("\xC3\xA9").repeated(bytes / 2 - 1) + "42";
    const QByteArray listPath =
        writeFile(m_fx->programDir.filePath(QStringLiteral("long.fpt")), "+" + name + "\r\n");
    m_fx->chooser.answer({listPath});
    triggerItem("Load1");
    CellStore &cells = m_window->Cells();
    const QByteArray path = cells.Cells(FileNameColumn, 1);
    QVERIFY(path.endsWith(name));
    QVERIFY(cells.index(0, FileNameColumn).data().toString().endsWith(QChar(0x2026)));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TSortGrid *grid = m_window->SortGrid1();
    QLineEdit *editor = openEditor(*grid, 0, FileNameColumn);
    // A null editor means that making the cell current opened none, which is expected just for the
    // longer name.
    QCOMPARE(editor == nullptr, openedByF2);
    if (openedByF2) {
        QTest::keyClick(grid, Qt::Key_F2);
        editor = shownEditor(*grid);
        QVERIFY(editor);
    }
    // The editor holds the whole text; the user goes to its end and changes the last character.
    QCOMPARE(editor->text(), textOfPath(path));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral("7"));
    // Backspace and "7" turn the final "42" into "47"; everything before it must stay byte for
    // byte as it was loaded.
    const QByteArray edited = path.chopped(1) + '7';
    // The cell follows the typing while the editor is still open, before Return is pressed.
    QVERIFY(cells.Cells(FileNameColumn, 1) == edited);
    QTest::keyClick(editor, Qt::Key_Return); // closes the editor
    QVERIFY(cells.Cells(FileNameColumn, 1) == edited);

    // Saved as it stands: the name part is cut to 255 bytes, as every name is, the change being
    // in the part that is cut off; Generate reads the whole name.
    QFile::remove(QFile::decodeName(listPath));
    m_fx->chooser.answer({listPath});
    triggerItem("SaveAsFingerprints1");
    QVERIFY(m_fx->errorBox.shown.isEmpty());
    QCOMPARE(readFile(listPath), "+" + name.left(255) + "\r\n");
}

void TestMainWindow::statusTipSaysWhyRowFailed()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs and link loops");
#else
    const QTemporaryDir dir;
    // Each name says what happens to that file, and the name is also the file's contents. The
    // order is that of the rows and of the expected tips below.
    const QStringList names = {QStringLiteral("same"),    QStringLiteral("changed"),
                               QStringLiteral("missing"), QStringLiteral("unreadable"),
                               QStringLiteral("fifo"),    QStringLiteral("no fingerprint")};
    QList<QByteArray> files;
    for (const QString &name : names)
        files << writeFile(dir.filePath(name), name.toUtf8());
    m_fx->chooser.answer(files);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    triggerItem("SelectFingerprints1");
    triggerItem("GenerateFingerprints1");

    // What a user may have done to the files since.
    writeFile(QFile::decodeName(files[1]), "changed since");
    QVERIFY(QFile::remove(QFile::decodeName(files[2])));
    QVERIFY(QFile::remove(QFile::decodeName(files[3])));
    // A link to itself cannot be opened by any user. Taking away the read permission would not do,
    // since root may read the file regardless.
    QCOMPARE(::symlink(files[3].constData(), files[3].constData()), 0); // opening it fails: ELOOP
    QVERIFY(QFile::remove(QFile::decodeName(files[4])));
    QCOMPARE(::mkfifo(files[4].constData(), 0600), 0);
    CellStore &cells = m_window->Cells();
    // Model row 5 is cell row 6, the last file. Emptying its fingerprint makes Verify fail for
    // want of something to compare, though the file itself is unchanged.
    QVERIFY(cells.setData(cells.index(5, FingerprintColumn), QString())); // as the editor does
    triggerItem("VerifyFingerprints1");

    const QStringList tips = {
        QString(),
        QStringLiteral("At the last Verify: the file had changed"),
        QStringLiteral("At the last Verify: the file was missing"),
        QStringLiteral("At the last Verify: the file could not be read: ") +
            QString::fromLocal8Bit(std::strerror(ELOOP)),
        QStringLiteral("At the last Verify: it was not a regular file"),
        QStringLiteral("At the last Verify: the row had no fingerprint"),
    };
    TSortGrid *grid = m_window->SortGrid1();
    // Hovering a Status cell shows its tool tip, as Qt shows any: through a help event on the
    // grid.
    auto hoverTip = [grid](int row) {
        const QModelIndex cell = grid->model()->index(row - 1, StatusColumn);
        grid->scrollTo(cell);
        const QPoint at = grid->visualRect(cell).center();
        QHelpEvent hover(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &hover);
    };
    for (int row = 1; row <= tips.size(); ++row) {
        // An empty expected tip stands for a row that verified well.
        QCOMPARE(cells.Cells(StatusColumn, row), tips[row - 1].isEmpty() ? "OK" : "NOK");
        QCOMPARE(cells.index(row - 1, StatusColumn).data(Qt::ToolTipRole).toString(),
                 tips[row - 1]);
        hoverTip(row);
        // Qt shows and hides tool tips with some delay, so the text is waited for. For a row
        // without a tip, the one of an earlier row has to disappear.
        QTRY_COMPARE(QToolTip::text(), tips[row - 1]);
    }
    QCOMPARE(m_window->StatusText(), QStringLiteral("Attention bad fingerprints"));

    // Put right and verified again: a row marked "OK" has no tip, a row still "NOK" the reason
    // it has now.
    writeFile(QFile::decodeName(files[1]), "changed");
    writeFile(QFile::decodeName(files[2]), "not what it was");
    triggerItem("VerifyFingerprints1");
    QCOMPARE(cells.Cells(StatusColumn, 2), QByteArray("OK"));
    // The model gives no value at all here, not merely an empty text.
    QCOMPARE(cells.index(1, StatusColumn).data(Qt::ToolTipRole), QVariant());
    hoverTip(2);
    QTRY_COMPARE(QToolTip::text(), QString());
    QCOMPARE(cells.StatusTip(3), QStringLiteral("At the last Verify: the file had changed"));
    hoverTip(3);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("At the last Verify: the file had changed"));
#endif
}

// What a screen reader reaches, walked as it walks a window: every object has a name but the
// panels and lines, which only hold or divide; of the grid, its column headers (its cells are
// named by their text). The status line keeps its name with or without a message, and reads the
// message as its description.
void TestMainWindow::everyObjectAScreenReaderReachesHasAName()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TAboutDialog about(m_fx->values);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QStringList unnamed;
    // A std::function with a declared type, because the lambda calls itself and so needs a name it
    // can refer to.
    std::function<void(QAccessibleInterface *, const QString &)> walk =
        [&](QAccessibleInterface *node, const QString &path) {
            const QString name = node->text(QAccessible::Name);
            // The path gathers the role and name of each object on the way down, so a failure
            // message shows where in the window the unnamed object sits.
            const QString here =
                QStringLiteral("%1/role %2 \"%3\"").arg(path).arg(node->role()).arg(name);
            if (name.isEmpty() && node->role() != QAccessible::Client &&
                node->role() != QAccessible::Separator)
                unnamed << here;
            // For a table only the column headers are looked at and the walk ends there, without
            // going into the cells.
            if (QAccessibleTableInterface *table = node->tableInterface()) {
                for (int col = 0; col < table->columnCount(); ++col)
                    if (table->columnDescription(col).isEmpty())
                        unnamed << here + QStringLiteral("/column %1").arg(col);
                return;
            }
            for (int i = 0; i < node->childCount(); ++i)
                if (QAccessibleInterface *child = node->child(i))
                    walk(child, here);
        };
    walk(QAccessible::queryAccessibleInterface(m_window.get()), {});
    walk(QAccessible::queryAccessibleInterface(&about), {});
    // Failures are gathered during the walk and reported together, so a single run lists each
    // unnamed object in both windows.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));

    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(
        m_window->findChild<QLabel *>(QStringLiteral("StatusText")));
    QVERIFY(status);
    QCOMPARE(status->text(QAccessible::Description), QString());
    // The description is empty before this call and must follow the message after it, while the
    // name stays the same.
    m_window->ShowErr(StatusCode::NoListFile);
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Status line"));
    QCOMPARE(status->text(QAccessible::Description), QStringLiteral("No open file to save to"));
}

void TestMainWindow::statusTipStaysTrueAndReachesAssistiveTechnology()
{
    const QTemporaryDir dir;
    const QList<QByteArray> files = {writeFile(dir.filePath(QStringLiteral("a")), "a"),
                                     writeFile(dir.filePath(QStringLiteral("b")), "b")};
    m_fx->chooser.answer(files);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    triggerItem("SelectFingerprints1");
    triggerItem("GenerateFingerprints1");
    TSortGrid *grid = m_window->SortGrid1();
    CellStore &cells = m_window->Cells();

    // What a screen reader reads: the grid's name, and each Status cell's description, through
    // Qt's accessibility interface of the grid's table.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Fingerprint list"));
    // Asks the accessibility table by model row, one less than the cell row. A missing cell gives
    // a text that equals none of the expected ones, so the comparison fails with a message and no
    // null pointer is used.
    const auto described = [&](int row) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row - 1, StatusColumn);
        return cell ? cell->text(QAccessible::Description) : QStringLiteral("<no cell>");
    };
    const QString missing = QStringLiteral("At the last Verify: the file was missing");

    QVERIFY(QFile::remove(QFile::decodeName(files[1])));
    triggerItem("VerifyFingerprints1");
    QCOMPARE(cells.Cells(StatusColumn, 1), QByteArray("OK"));
    QCOMPARE(cells.Cells(StatusColumn, 2), QByteArray("NOK"));
    QCOMPARE(cells.StatusTip(2), missing);
    QCOMPARE(described(2), missing);
    QCOMPARE(described(1), QString());

    // The file comes back and Generate writes its fingerprint: the "NOK" stays, and so does the
    // tip, which still says what that Verify found.
    writeFile(QFile::decodeName(files[1]), "b");
    triggerItem("GenerateFingerprints1");
    // If the reference cannot be computed, "none" takes its place; it matches no fingerprint, so
    // the comparison fails.
    QCOMPARE(cells.Cells(FingerprintColumn, 2), ReferenceFingerprint(files[1]).value_or("none"));
    QCOMPARE(cells.Cells(StatusColumn, 2), QByteArray("NOK"));
    QCOMPARE(cells.index(1, StatusColumn).data(Qt::ToolTipRole).toString(), missing);
    QCOMPARE(described(2), missing);

    // Verify of the row again replaces it.
    writeFile(QFile::decodeName(files[1]), "b changed");
    triggerItem("VerifyFingerprints1");
    const QString changed = QStringLiteral("At the last Verify: the file had changed");
    QCOMPARE(cells.StatusTip(2), changed);
    QCOMPARE(described(2), changed);

    // The user types over the Status cell: the tip went with the verdict it explained.
    QLineEdit *editor = openEditor(*grid, 1, StatusColumn);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("checked"));
    // Typing replaced the "NOK" and did not add to it, and it reached the cell without Return
    // being pressed.
    QCOMPARE(cells.Cells(StatusColumn, 2), QByteArray("checked"));
    QCOMPARE(cells.StatusTip(2), QString());
    QCOMPARE(described(2), QString());
    QCOMPARE(cells.index(1, StatusColumn).data(Qt::ToolTipRole), QVariant());
}

void TestMainWindow::openEditorShowsWhatGenerateAndVerifyWrote()
{
    // The commands announce their cells once, at the end: the editor still shows the new text.
    const QTemporaryDir dir;
    QList<QByteArray> files;
    // Files of 0, 1 and 2 bytes, so that the three fingerprints differ and one from a wrong row
    // would be noticed.
    for (int i = 0; i < 3; ++i)
        files << writeFile(dir.filePath(QStringLiteral("f%1").arg(i)), QByteArray(i, 'x'));
    m_fx->chooser.answer(files);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    triggerItem("SelectFingerprints1");
    TSortGrid *grid = m_window->SortGrid1();
    grid->setFocus();
    // Model row 1 is cell row 2, which belongs to files[1].
    grid->setCurrentIndex(grid->model()->index(1, FingerprintColumn));
    // The editor opens from the event loop some time after the cell has become current, so the
    // test has to wait for it.
    QTRY_VERIFY(shownEditor(*grid));

    triggerItem("GenerateFingerprints1");
    const QByteArray fingerprint = m_window->Cells().Cells(FingerprintColumn, 2);
    QCOMPARE(fingerprint, ReferenceFingerprint(files[1]).value_or("none"));
    QTRY_COMPARE(shownEditor(*grid)->text(), QString::fromLatin1(fingerprint));

    // Moving on closes the editor of the fingerprint and opens one in the Status cell of the third
    // file, which Verify then writes to under the open editor.
    grid->setCurrentIndex(grid->model()->index(2, StatusColumn));
    QTRY_VERIFY(shownEditor(*grid));
    triggerItem("VerifyFingerprints1");
    QTRY_COMPARE(shownEditor(*grid)->text(), QStringLiteral("OK"));
}

namespace {

// A grid that a command has worked on: a Select of two files, one verified.
void fillWithVerifiedRows(CellStore &cells)
{
    // The count includes the header, so two file rows result. With a grid that is neither new nor
    // empty, a test can tell rows that were replaced from rows added to, and a grid left alone
    // from one that was reset.
    cells.SetRowCount(3);
    cells.SetCells(StatusColumn, 1, "OK");
    cells.SetCells(FingerprintColumn, 1, EmptyFileFingerprint);
    cells.SetCells(FileNameColumn, 1, "/elsewhere/one");
    cells.SetCells(FileNameColumn, 2, "/elsewhere/two");
}

} // namespace

void TestMainWindow::listOpenedFillsOnlyTheGrid()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // The first plus sign divides a line: "AA:BB" and "one.txt", then an empty fingerprint and a
    // name in a subfolder. The byte 0xFF is not valid UTF-8 and has to come through the loading
    // unchanged.
    const QByteArray list = writeFile(folder + "week.fpt", "AA:BB+one.txt\r\n+sub/two \xff\r\n");
    fillWithVerifiedRows(m_window->Cells());
    // Set directly and not through Save As, which is why Save is still expected to be disabled
    // below.
    m_fx->values.ListFileName = "/lists/saved.fpt";

    m_window->OpenList(list);

    QCOMPARE(gridRows(m_window->Cells()),
             (QList<QByteArrayList>{{"Status", "Fingerprint", "File Name"},
                                    {"", "AA:BB", folder + "one.txt"},
                                    {"", "", folder + "sub/two \xff"}}));
    // Only the grid changes, as with Load: the current list file, Save and the dialog stay.
    QCOMPARE(m_fx->values.ListFileName, QByteArray("/lists/saved.fpt"));
    QVERIFY(!m_window->findChild<QAction *>(QStringLiteral("SaveFingerprints1"))->isEnabled());
    QVERIFY(m_fx->chooser.requests.isEmpty());
    QVERIFY(m_window->OpenDialog().Files.isEmpty());
    QVERIFY(m_fx->errorBox.shown.isEmpty());
}

void TestMainWindow::missingListOpenedShowsError()
{
    QTemporaryDir dir;
    fillWithVerifiedRows(m_window->Cells());

    // Three ways to fail, each with its own message: a missing file in a folder that exists, a
    // file in a folder that does not exist, and a path that is itself a folder.
    m_window->OpenList(QFile::encodeName(dir.filePath(QStringLiteral("missing.fpt"))));
    m_window->OpenList(QFile::encodeName(dir.filePath(QStringLiteral("gone/missing.fpt"))));
    m_window->OpenList(QFile::encodeName(dir.path()));

    QCOMPARE(m_fx->errorBox.shown,
             (QStringList{QStringLiteral("File not found."), QStringLiteral("Invalid filename."),
                          QStringLiteral("File access denied.")}));
    // The grid was reset before the list could not be read, as after a failed Load.
    QCOMPARE(gridRows(m_window->Cells()),
             (QList<QByteArrayList>{{"Status", "Fingerprint", "File Name"}, {"", "", ""}}));
}

void TestMainWindow::fileUris_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<std::optional<QByteArray>>("path");
    // Stands for a URI that names no local file and must be turned down.
    const std::optional<QByteArray> none;
    // Starts a row and fills in the style, so that the caller adds just the URI and the path. The
    // return type is spelled out because auto would drop the reference, and the << after the call
    // must go to the row that Qt Test holds.
    const auto posix = [](const char *name) -> QTestData & {
        return QTest::addRow("POSIX: %s", name) << PathStyle::Posix;
    };
    const auto windows = [](const char *name) -> QTestData & {
        return QTest::addRow("Windows: %s", name) << PathStyle::Windows;
    };
    posix("empty host") << QByteArray("file:///tmp/a.txt")
                        << std::optional<QByteArray>("/tmp/a.txt");
    posix("localhost") << QByteArray("file://localhost/tmp/a")
                       << std::optional<QByteArray>("/tmp/a");
    posix("no authority") << QByteArray("file:/tmp/a") << std::optional<QByteArray>("/tmp/a");
    posix("scheme in capitals") << QByteArray("FILE:///a") << std::optional<QByteArray>("/a");
    // Each escape gives one byte, whatever text it may make: %20 a space, %23 a number sign, %25 a
    // percent sign, %FF a byte that is not UTF-8 and %0A a line feed.
    posix("escapes decoded to bytes") << QByteArray("file:///t/a%20b%23%25%FF%0A.txt")
                                      << std::optional<QByteArray>("/t/a b#%\xff\n.txt");
    posix("plus stays a plus") << QByteArray("file:///t/a+b")
                               << std::optional<QByteArray>("/t/a+b");
    // The same URI gives "C:\data\a.txt" in the Windows style; here the drive has no meaning and
    // the leading slash stays.
    posix("a drive is a folder name")
        << QByteArray("file:///C:/data/a.txt") << std::optional<QByteArray>("/C:/data/a.txt");
    posix("another host") << QByteArray("file://far.example/tmp/a") << none;
    posix("a web address") << QByteArray("https://www.kelmaris.example/a.fpt") << none;
    // A C string would end at the zero byte, and the path would then name another file.
    posix("a zero byte") << QByteArray("file:///t/a%00b") << none;
    posix("no path") << QByteArray("file://") << none;
    posix("relative") << QByteArray("file:a.txt") << none;
    posix("scheme only in part") << QByteArray("fil") << none;

    // As Explorer's drops reach Qt on Windows.
    windows("a drive") << QByteArray("file:///C:/data/a.txt")
                       << std::optional<QByteArray>("C:\\data\\a.txt");
    windows("localhost, lower-case drive")
        << QByteArray("file://localhost/d:/x/y") << std::optional<QByteArray>("d:\\x\\y");
    windows("no authority") << QByteArray("file:/C:/a") << std::optional<QByteArray>("C:\\a");
    windows("the older bar after the drive")
        << QByteArray("file:///C|/a") << std::optional<QByteArray>("C:\\a");
    windows("escapes decoded to UTF-8")
        << QByteArray("file:///C:/J%C3%BCrgen/%D1%84%20a%23.txt")
        << std::optional<QByteArray>("C:\\J\xc3\xbcrgen\\\xd1\x84 a#.txt");
    // A host other than localhost is turned down in the POSIX style but becomes the server of a
    // share in the Windows style.
    windows("a share") << QByteArray("file://server/share/dir/a.txt")
                       << std::optional<QByteArray>("\\\\server\\share\\dir\\a.txt");
    windows("a share, four slashes") << QByteArray("file:////server/share/a.txt")
                                     << std::optional<QByteArray>("\\\\server\\share\\a.txt");
    windows("a share without a file") << QByteArray("file://server/share") << none;
    windows("no drive") << QByteArray("file:///data/a.txt") << none;
    windows("a drive of two letters") << QByteArray("file:///CD:/a") << none;
    windows("a web address") << QByteArray("https://www.kelmaris.example/a.fpt") << none;
    windows("a zero byte") << QByteArray("file:///C:/a%00b") << none;
    windows("relative") << QByteArray("file:a.txt") << none;
}

void TestMainWindow::fileUris()
{
    QFETCH(PathStyle, style);
    QFETCH(QByteArray, uri);
    QFETCH(std::optional<QByteArray>, path);
    // The style is passed in and does not follow the platform, so both sets of rows run on every
    // system. Comparing optionals checks both whether there is a path and which one it is.
    QCOMPARE(LocalPathOfUri(uri, style), path);
}

namespace {

// A drag as it comes over the window and is let go: the enter, and the drop once it was taken.
// Returns whether the window took the drop, and the action it took it with.
struct DropAnswer
{
    // The defaults are those of a refusal.
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

DropAnswer dropOn(QWidget &window, const QMimeData &data, Qt::DropActions actions)
{
    DropAnswer answer;
    const QPoint middle = window.rect().center();
    QDragEnterEvent enter(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    answer.enterAccepted = enter.isAccepted();
    answer.enterAction = enter.dropAction();
    // The drop is sent whatever the answer to the enter was. A window that refuses has to do so in
    // both events, and dropsRefused relies on this to check them separately. No button is held any
    // more when the drop arrives.
    QDropEvent drop(middle, actions, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    answer.dropAccepted = drop.isAccepted();
    answer.dropAction = drop.dropAction();
    return answer;
}

// An empty file whose name may be any bytes (QFile would take the name through text).
#ifndef Q_OS_WIN
QByteArray makeEmptyFile(const QByteArray &path)
{
    // O_EXCL makes the call fail if the file already exists, so a leftover from elsewhere is not
    // mistaken for the fixture.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // Ends the program, since a test without its file would only fail later and for a reason hard
    // to trace.
    if (fd < 0)
        qFatal("cannot make the fixture %s", path.constData());
    ::close(fd);
    return path;
}
#endif

QByteArray uriOf(const QByteArray &path)
{
    return "file://" + path.toPercentEncoding("/");
}

} // namespace

void TestMainWindow::droppedFilesMakeFreshList()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: a dropped name that is no UTF-8");
#else
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // The names are not in alphabetical order, which shows that the grid keeps the order of the
    // drop. The last one looks like a list by its ending, yet it is to be listed as a file and not
    // opened.
    const QByteArrayList files{writeFile(folder + "b c#.txt", "x"),
                               makeEmptyFile(folder + "\xff\xfe name"),
                               writeFile(folder + "a.fpt", "")};
    fillWithVerifiedRows(m_window->Cells());
    m_fx->values.ListFileName = "/lists/saved.fpt";

    QMimeData data;
    // As a file manager sends them: lines ending in CR LF, a comment allowed, the paths as text
    // beside them.
    data.setData(QStringLiteral("text/uri-list"), "# three files\r\n" + uriOf(files[0]) + "\r\n" +
                                                      uriOf(files[1]) + "\r\n" + uriOf(files[2]) +
                                                      "\r\n");
    // The second name is not valid UTF-8 and is damaged in this text, so the right path can be had
    // only from the URIs.
    data.setText(QString::fromUtf8(files.join('\n')));
    // The source proposes a move, as between two folders of one disk: the files must stay.
    const DropAnswer answer = dropOn(*m_window, data, Qt::MoveAction | Qt::CopyAction);

    QVERIFY(answer.enterAccepted);
    QCOMPARE(answer.enterAction, Qt::CopyAction);
    QVERIFY(answer.dropAccepted);
    QCOMPARE(answer.dropAction, Qt::CopyAction);
    QCOMPARE(gridRows(m_window->Cells()),
             (QList<QByteArrayList>{{"Status", "Fingerprint", "File Name"},
                                    {"", "", files[0]},
                                    {"", "", files[1]},
                                    {"", "", files[2]}}));
    QCOMPARE(m_fx->values.ListFileName, QByteArray("/lists/saved.fpt"));
    QVERIFY(m_fx->chooser.requests.isEmpty());
    QVERIFY(m_fx->errorBox.shown.isEmpty());
#endif
}

void TestMainWindow::filesDroppedFromExplorer()
{
#ifndef Q_OS_WIN
    QSKIP("Windows case: Explorer's files as Qt hands them over");
#else
    QTemporaryDir dir;
    // The grid is expected to hold backslashes, whereas Qt writes its own paths with forward
    // slashes.
    const QString one = QDir::toNativeSeparators(dir.filePath(QStringLiteral("one.txt")));
    const QString other =
        QDir::toNativeSeparators(dir.filePath(QStringLiteral("J\u00fcrgen \u0444 #1.txt")));
    for (const QString &name : {one, other}) {
        QFile file(name); // by its wide name: "\u0444" is outside the ANSI code page
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("1") == 1);
    }
    QVERIFY(one.at(1) == QLatin1Char(':')); // a drive path, C:\...

    // Explorer's files reach Qt as a list of file URIs: file:///C:/... .
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(other)});
    QVERIFY(data.data(QStringLiteral("text/uri-list")).startsWith("file:///"));
    const DropAnswer answer =
        dropOn(*m_window, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

    QVERIFY(answer.dropAccepted);
    QCOMPARE(answer.dropAction, Qt::CopyAction);
    // Listed as Select lists what Windows' dialog returns: the paths as Windows writes them.
    QCOMPARE(gridRows(m_window->Cells()),
             (QList<QByteArrayList>{{"Status", "Fingerprint", "File Name"},
                                    {"", "", pathFromText(one)},
                                    {"", "", pathFromText(other)}}));
    m_window->GenerateFingerprints1Click();
    // Both files hold the single byte "1", so both rows must get the same fingerprint. That it is
    // there at all shows that Generate could open the files by the paths the drop put in the grid.
    for (int row : {1, 2})
        QCOMPARE(m_window->Cells().Cells(FingerprintColumn, row),
                 QByteArray("C4:CA:42:38:A0:B9:23:82:0D:CC:50:9A:6F:75:84:9B"));
    QVERIFY(m_fx->errorBox.shown.isEmpty());
#endif
}

void TestMainWindow::dropsRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes"); // "<file>" and "<folder>" stand for the fixture's
    QTest::addColumn<int>("actions");
    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    const QString uris = QStringLiteral("text/uri-list");
    // A path that exists is not enough: it has to come as a URI list and not as plain text.
    QTest::addRow("text") << QStringLiteral("text/plain") << QByteArray("<file>") << copyOrMove;
    QTest::addRow("a web address")
        << uris << QByteArray("https://www.kelmaris.example/\r\n") << copyOrMove;
    // One unfit entry spoils the whole drop; the good files around it are not taken either.
    QTest::addRow("a web address among files")
        << uris << QByteArray("<file>\r\nhttps://www.kelmaris.example/\r\n<file>\r\n")
        << copyOrMove;
    QTest::addRow("a folder") << uris << QByteArray("<folder>\r\n") << copyOrMove;
    // The folder is filled in with its closing slash, so "<folder>missing" becomes a path inside
    // it.
    QTest::addRow("a missing file") << uris << QByteArray("<folder>missing\r\n") << copyOrMove;
    QTest::addRow("a file of another host")
        << uris << QByteArray("file://far.example/etc/hostname\r\n") << copyOrMove;
    QTest::addRow("no file at all") << uris << QByteArray("# nothing\r\n") << copyOrMove;
    // The window takes files by copying only, so a source that allows just a move must be refused.
    QTest::addRow("files offered for a move only")
        << uris << QByteArray("<file>\r\n") << int(Qt::MoveAction);
}

void TestMainWindow::dropsRefused()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(int, actions);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray file = writeFile(folder + "a.txt", "x");
    // Plain text gets the bare path and a URI list the escaped form, so each row carries the file
    // in the way its format would.
    bytes.replace("<file>", format == QLatin1String("text/plain") ? file : uriOf(file));
    bytes.replace("<folder>", uriOf(folder));
    fillWithVerifiedRows(m_window->Cells());
    const QList<QByteArrayList> before = gridRows(m_window->Cells());

    QMimeData data;
    data.setData(format, bytes);
    const DropAnswer answer = dropOn(*m_window, data, Qt::DropActions(actions));

    QVERIFY(!answer.enterAccepted);
    QVERIFY(!answer.dropAccepted);
    // The rows from before must all still be there: a refusal may not clear the grid first.
    QCOMPARE(gridRows(m_window->Cells()), before);
    QVERIFY(m_fx->errorBox.shown.isEmpty());
}

// The tests show widgets and therefore need a QApplication, which this macro sets up before
// running them.
QTEST_MAIN(TestMainWindow)
// A drop and a list opened from outside are no showings of the open dialog: Clear still leaves
// the rows of the dialog's last showing, and Load proposes what the dialog returned last.
void TestMainWindow::clearCountsOnlyTheDialog_data()
{
    QTest::addColumn<bool>("selectFirst"); // a Select of two files through the dialog first
    QTest::addColumn<bool>("byDrop");      // then three files dropped, else a list of three opened
    QTest::addRow("drop, dialog never shown") << false << true;
    QTest::addRow("drop after a Select of two") << true << true;
    QTest::addRow("list opened, dialog never shown") << false << false;
    QTest::addRow("list opened after a Select of two") << true << false;
}

void TestMainWindow::clearCountsOnlyTheDialog()
{
    QFETCH(bool, selectFirst);
    QFETCH(bool, byDrop);
    const QTemporaryDir dir;
    const QByteArrayList picked{writeFile(dir.filePath(QStringLiteral("p1")), "1"),
                                writeFile(dir.filePath(QStringLiteral("p2")), "2")};
    QByteArrayList others;
    for (const char *name : {"d1", "d2", "d3"})
        others << writeFile(dir.filePath(QLatin1String(name)), name);
    // The names have no folder of their own, so opening the list finds d1 to d3 beside it, the
    // same three files that the drop brings.
    const QByteArray list = writeFile(dir.filePath(QStringLiteral("three.fpt")), "+d1\r\n+d2\r\n+d3\r\n");

    if (selectFirst) {
        m_fx->chooser.answer(picked);
        triggerItem("SelectFingerprints1");
    }
    if (byDrop) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QByteArray &file : others)
            urls << QUrl::fromLocalFile(QFile::decodeName(file));
        data.setUrls(urls);
        QVERIFY(dropOn(*m_window, data, Qt::CopyAction).dropAccepted);
    } else {
        m_window->OpenList(list);
    }
    // The header and three files, whichever way they came.
    QCOMPARE(m_window->Cells().RowCount(), 4);

    triggerItem("Clear1");
    QList<QByteArrayList> cleared{{"Status", "Fingerprint", "File Name"}};
    // After a Select of two files Clear leaves two blank rows, and none if the dialog was never
    // shown. Three would mean that the drop or the opened list had been counted as a showing.
    for (int i = 0; i < (selectFirst ? 2 : 0); ++i)
        cleared.append({"", "", ""});
    QCOMPARE(gridRows(m_window->Cells()), cleared);

    // Load should ask for a file but get none. The request is recorded all the same, and its
    // proposed file name is what matters here: the first file of the Select, or nothing if there
    // was none.
    m_fx->chooser.cancel();
    triggerItem("Load1");
    QCOMPARE(m_fx->chooser.requests.last().fileName, selectFirst ? picked[0] : QByteArray());
    QVERIFY(m_fx->errorBox.shown.isEmpty());
}

#include "tst_mainwindow.moc"
