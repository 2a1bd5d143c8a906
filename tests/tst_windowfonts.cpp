// The windows' faces: where "MS Sans Serif" is missing (on Linux, on a Windows without it), the
// face that stands in for it is a sans one, as the faces of the system's own dialogs are. Whether
// a face has serifs is read from its own glyph: the top of a serif "I" is wider than its stem.
// On Windows this needs Windows' own window system (scripts/windows runs it on a display); the
// offscreen platform has no faces there.
#include "support/WindowFixture.h"

#include "app/AboutDlg.h"
#include "app/MainDlg.h"
#include "grid/TSortGrid.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

// The width of the ink in one row of the picture.
int inkWidth(const QImage &image, int row)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, row)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Whether font's face draws serifs: an "I" drawn large, its width just below its top against
// its width halfway down.
bool hasSerifs(QFont font)
{
    font.setPixelSize(120);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("I"));
    }
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (inkWidth(image, y) > 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return false;
    const int height = bottom - top + 1;
    return inkWidth(image, top + height / 40) > inkWidth(image, top + height / 2) * 3 / 2;
}

QFont face(const QString &family)
{
    QFont font(family);
    font.setPixelSize(11);
    return font;
}

} // namespace

class TestWindowFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void measureTellsSerifsApart_data();
    void measureTellsSerifsApart();
    void facesStaySans();
};

void TestWindowFonts::initTestCase()
{
    if (QFontDatabase::families().isEmpty())
        QSKIP("this platform has no faces (Windows' offscreen platform)");
}

void TestWindowFonts::measureTellsSerifsApart_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("serifs");
    for (const auto &[family, serifs] :
         {std::pair{"DejaVu Serif", true}, std::pair{"C059", true}, std::pair{"Nimbus Roman", true},
          std::pair{"Times New Roman", true}, std::pair{"DejaVu Sans", false},
          std::pair{"Nimbus Sans", false}, std::pair{"Tahoma", false}, std::pair{"Arial", false}})
        QTest::addRow("%s", family) << QString::fromLatin1(family) << serifs;
}

void TestWindowFonts::measureTellsSerifsApart()
{
    QFETCH(QString, family);
    QFETCH(bool, serifs);
    if (!QFontDatabase::hasFamily(family))
        QSKIP("not installed");
    QCOMPARE(hasSerifs(face(family)), serifs);
}

void TestWindowFonts::facesStaySans()
{
    WindowFixture fx;
    const std::unique_ptr<TMainDialog> window = fx.makeWindow();
    TAboutDialog about(fx.values, window.get());
    const QList<std::pair<const char *, QWidget *>> widgets = {
        {"main window", window.get()},
        {"grid", window->SortGrid1()},
        {"About box", &about},
        {"About box's product line", about.findChild<QLabel *>(QStringLiteral("LabProd_1"))}};
    for (const auto &[what, widget] : widgets) {
        QVERIFY2(widget, what);
        QVERIFY2(!hasSerifs(widget->font()),
                 qPrintable(QStringLiteral("%1 shows %2, a face with serifs")
                                .arg(QLatin1String(what), QFontInfo(widget->font()).family())));
    }
}

QTEST_MAIN(TestWindowFonts)
#include "tst_windowfonts.moc"
