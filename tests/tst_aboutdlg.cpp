/*
 * Checks the About box and the splash window as a user meets them: texts, positions, keys, mouse
 * and readable colours. Each test builds its own window, finds child widgets by object name and
 * compares them with literals, so renaming or moving a widget means changing the rows here. The
 * colour tests work on a grabbed picture instead, measuring contrast in the pixels shown.
 */
#include "app/AboutDlg.h"
#include "app/ProgramValues.h"
#include "app/WaitWin.h"
#include "support/Contrast.h"
#include "support/DarkTheme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Qt Test runs initTestCase() first, then the other slots in the order declared; a slot with a
// partner ending in _data runs once for each row that partner adds.
class TestAboutDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts();
    void geometry_data();
    void geometry();
    void keys_data();
    void keys();
    void closeButton();
    void shownTwiceSameTexts();
    void colorsFromThePalette_data();
    void colorsFromThePalette();
    void splashTextsReadable();

private:
    // Filled once in initTestCase() and then only handed to the dialogs, so no test depends on
    // what another did.
    ProgramValues m_values;
};

void TestAboutDlg::initTestCase()
{
    // The titles and product lines expected below contain these values, so both have to change
    // together.
    m_values.ProductName = QStringLiteral("Quorvid");
    m_values.ProductVersion = QStringLiteral("3.4");
    m_values.MainCaption = QStringLiteral("Quorvid 3.4");
}

void TestAboutDlg::texts()
{
    TAboutDialog about(m_values);
    QCOMPARE(about.windowTitle(), QStringLiteral("About Quorvid 3.4"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("LabProd_1"))->text(),
             QStringLiteral("Quorvid 3.4 for Windows"));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("LabProd_1"))->font().pixelSize(), 19);
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("EmailLab"))->text().startsWith("email: "));
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("WWWLabel"))->text().startsWith("web: "));
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("WWWLabel"))->text().contains(".example"));
    QCOMPARE(about.findChild<QPushButton *>(QStringLiteral("CloseBut"))->text(),
             QStringLiteral("&Close"));
    QCOMPARE(about.size(), QSize(378, 323));
    QVERIFY(!about.isSizeGripEnabled());
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    QCOMPARE(about.minimumSize(), about.maximumSize());
}

void TestAboutDlg::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size"); // empty: fits its content
    QTest::addRow("icon") << "AboutIco" << QPoint(26, 20) << QSize(32, 32);
    // QSize() is -1 by -1 and so not valid, which sends geometry() to the comparison with the size
    // hint; text widths vary with the font, so no fixed size is given.
    QTest::addRow("product line") << "LabProd_1" << QPoint(90, 24) << QSize();
    QTest::addRow("notice") << "LabNotice" << QPoint(90, 76) << QSize();
    QTest::addRow("upper line") << "Bevel1" << QPoint(90, 98) << QSize(250, 2);
    QTest::addRow("street") << "Label3" << QPoint(90, 108) << QSize();
    QTest::addRow("town") << "Label4" << QPoint(90, 124) << QSize();
    QTest::addRow("country") << "Label5" << QPoint(90, 140) << QSize();
    QTest::addRow("e-mail") << "EmailLab" << QPoint(90, 166) << QSize();
    QTest::addRow("web") << "WWWLabel" << QPoint(90, 182) << QSize();
    QTest::addRow("lower line") << "Bevel2" << QPoint(90, 204) << QSize(250, 2);
    QTest::addRow("close button") << "CloseBut" << QPoint(156, 280) << QSize(74, 23);
}

void TestAboutDlg::geometry()
{
    QFETCH(QString, name);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    TAboutDialog about(m_values);
    auto *widget = about.findChild<QWidget *>(name);
    QVERIFY(widget);
    // pos() is relative to the parent widget, not to the screen.
    QCOMPARE(widget->pos(), position);
    if (size.isValid())
        QCOMPARE(widget->size(), size);
    else
        QCOMPARE(widget->size(), widget->sizeHint());
}

void TestAboutDlg::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    // Return and the keypad's Enter close the box, also with a modifier held. Escape, which closes
    // a plain QDialog, has to leave this one open, and so do Space and a C without Alt.
    QTest::addRow("Enter") << int(Qt::Key_Return) << 0 << true;
    QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::addRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
    QTest::addRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
    QTest::addRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << true;
    QTest::addRow("Escape") << int(Qt::Key_Escape) << 0 << false;
    QTest::addRow("Space") << int(Qt::Key_Space) << 0 << false;
    QTest::addRow("C") << int(Qt::Key_C) << 0 << false;
}

void TestAboutDlg::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    TAboutDialog about(m_values);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The key goes to the dialog itself, not to a child, and is handled before keyClick() returns,
    // so visibility can be checked at once.
    QTest::keyClick(&about, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(about.isVisible(), !closes);
}

void TestAboutDlg::closeButton()
{
    TAboutDialog about(m_values);
    auto *button = about.findChild<QPushButton *>(QStringLiteral("CloseBut"));
    // A button that takes no focus cannot be pressed with Space, in line with the Space row of
    // keys_data().
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // exec() blocks in its own event loop, so the click is queued beforehand and delivered once
    // that loop runs.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());
}

void TestAboutDlg::shownTwiceSameTexts()
{
    TAboutDialog about(m_values);
    QStringList first;
    QStringList second;
    // Runs inside exec(): it gathers the title and the label texts, then sends Return, without
    // which exec() would not come back. Both passes search the same dialog, so the labels come in
    // the same order.
    const auto collect = [&about](QStringList &into) {
        into << about.windowTitle();
        for (QLabel *label : about.findChildren<QLabel *>())
            into << label->text();
        QTest::keyClick(&about, Qt::Key_Return);
    };
    QTimer::singleShot(0, &about, [&] { collect(first); });
    about.exec();
    QTimer::singleShot(0, &about, [&] { collect(second); });
    about.exec();
    QCOMPARE(first, second);
    // Two equal lists would also pass if both lacked the product line, so its presence is checked
    // as well.
    QVERIFY(first.contains(QStringLiteral("Quorvid 3.4 for Windows")));
}

void TestAboutDlg::colorsFromThePalette_data()
{
    addPaletteRows();
}

void TestAboutDlg::colorsFromThePalette()
{
    // The box takes the palette's base and text colours, and each of its texts stands out from
    // its ground by at least 4.5:1 in the picture of the box.
    QFETCH(bool, dark);
    // The theme is made before the dialog, so that the box is built under it, and being declared
    // first it outlives the box. Light rows leave it empty.
    std::optional<DarkTheme> theme;
    if (dark)
        theme.emplace();
    TAboutDialog about(m_values);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QImage picture = about.grab().toImage();
    const QColor base = QApplication::palette().color(QPalette::Base);
    const QList<QLabel *> labels = about.findChildren<QLabel *>();
    // Keeps the loop from passing with few or no labels to look at.
    QVERIFY(labels.size() >= 8);
    for (const QLabel *label : labels) {
        if (label->objectName() == QLatin1String("AboutIco"))
            continue;
        const TextPixels shown = textPixels(picture, label->geometry());
        QCOMPARE(QColor(shown.ground), base);
        QVERIFY2(shown.contrast() >= 4.5, qPrintable(contrastReport(label->objectName(), shown)));
    }
    auto *close = about.findChild<QPushButton *>(QStringLiteral("CloseBut"));
    // Three pixels are cut from each side, so that the button's frame does not count as text or
    // ground: 74 by 23 becomes 68 by 17.
    QVERIFY(textPixels(picture, close->geometry().adjusted(3, 3, -3, -3)).contrast() >= 4.5);
    // Confirms that the row really ran under the palette it names: a base colour with luminance
    // under 0.2 counts as dark.
    QCOMPARE(relativeLuminance(base.rgb()) < 0.2, dark);
}

void TestAboutDlg::splashTextsReadable()
{
    // The splash's lines of text, as its picture is shown: each at least 4.5:1 on its ground.
    TWaitDialog splash;
    // The test never calls show(), so this wait succeeds only when the splash shows itself on
    // construction.
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    const QImage picture = splash.grab().toImage();
    // Each area is x, y, width and height in the grabbed picture. The last, for example, covers
    // the nine pixel rows 241 to 249, so a change to the splash's layout has to be followed here.
    const struct
    {
        const char *what;
        QRect area;
    } texts[] = {
        {"the name", {167, 54, 180, 40}},
        {"the tag line", {167, 115, 160, 40}},
        {"the maker", {300, 217, 120, 24}},
        {"the copyright line", {21, 241, 140, 9}},
    };
    for (const auto &text : texts) {
        const TextPixels shown = textPixels(picture, text.area);
        QVERIFY2(shown.contrast() >= 4.5,
                 qPrintable(contrastReport(QLatin1String(text.what), shown)));
    }
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
