// Takes pictures of the screen with the program's windows on it, as a user has them (run it
// inside scripts/desktop.sh), and measures in those pictures the contrast of every text against
// its ground, and of the focus frame of the grid's current cell against the cell's ground. Fails
// when a text is below 4.5:1 or a side of the frame below 3:1.
//
//   windowpictures FOLDER light|dark    writes FOLDER/{splash,main,focus,about}-{light|dark}@Nx.png,
//                                       N the screen's device pixels to a pixel (QT_SCALE_FACTOR),
//                                       and the main window alone, with its frame, after Generate
//                                       and after Verify: FOLDER/{generated,verified}-...png

#include "app/AboutDlg.h"
#include "app/WaitWin.h"
#include "grid/TSortGrid.h"
#include "support/Contrast.h"
#include "support/DarkTheme.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct Text
{
    QString what;
    const QWidget *widget;
    QRect area; // in the widget
};

// Shows the windows' events until they have been painted on the screen.
QImage screenWith(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows)
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("windowpictures: %s was not shown", qPrintable(window->objectName()));
    QTest::qWait(500);
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool measure(const QImage &screen, const QList<Text> &texts, const QString &file)
{
    if (!screen.save(file))
        qFatal("windowpictures: cannot write %s", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
    const qreal ratio = screen.devicePixelRatio() > 1
                            ? screen.devicePixelRatio()
                            : QGuiApplication::primaryScreen()->devicePixelRatio();
    bool readable = true;
    for (const Text &text : texts) {
        const QRect global(text.widget->mapToGlobal(text.area.topLeft()), text.area.size());
        const QRect pixels(QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio)),
                           QSize(qRound(global.width() * ratio), qRound(global.height() * ratio)));
        const TextPixels shown = textPixels(screen, pixels);
        readable = readable && shown.contrast() >= 4.5;
        std::printf("  %-28s %s on %s  %5.2f:1%s\n", qPrintable(text.what),
                    qPrintable(QColor(shown.ink).name()), qPrintable(QColor(shown.ground).name()),
                    shown.contrast(), shown.contrast() >= 4.5 ? "" : "  BELOW 4.5");
    }
    return readable;
}

// The device pixels of a rectangle of widget on the screen.
QRect onScreen(const QWidget *widget, const QRect &area, qreal ratio)
{
    const QRect global(widget->mapToGlobal(area.topLeft()), area.size());
    return QRect(QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio)),
                 QSize(qRound(global.width() * ratio), qRound(global.height() * ratio)));
}

// The frame around the current cell, side by side: along each side, in the band between the
// cell's edge and its editor, the pixel that stands out most from the ground of the cell below
// (a cell without the frame). A side shows when at most a tenth of its length stands out less
// than 3:1.
bool measureFrame(const QImage &screen, const TSortGrid &grid, const QString &file)
{
    if (!screen.save(file))
        qFatal("windowpictures: cannot write %s", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    const QModelIndex current = grid.currentIndex();
    const QLineEdit *editor = shownEditor(grid);
    if (!current.isValid() || !editor)
        qFatal("windowpictures: the grid has no current cell with its editor");
    const QRect cell = onScreen(grid.viewport(), grid.visualRect(current), ratio);
    const QRect inner = onScreen(editor, editor->rect(), ratio);
    const QRect below = onScreen(
        grid.viewport(), grid.visualRect(current.siblingAtRow(current.row() + 1)), ratio);
    const QRgb ground = textPixels(image, below).ground;

    struct Side
    {
        const char *name;
        bool horizontal;  // runs along x
        int from, to;     // along the side
        int first, last;  // across it, the band
    };
    const Side sides[] = {
        {"top", true, inner.left(), inner.right(), cell.top(), inner.top() - 1},
        {"bottom", true, inner.left(), inner.right(), inner.bottom() + 1, cell.bottom()},
        {"left", false, inner.top(), inner.bottom(), cell.left(), inner.left() - 1},
        {"right", false, inner.top(), inner.bottom(), inner.right() + 1, cell.right()},
    };
    bool shown = true;
    for (const Side &side : sides) {
        QList<double> standing; // along the side, the best contrast across the band
        for (int along = side.from; along <= side.to; ++along) {
            double best = 1;
            for (int across = side.first; across <= side.last; ++across) {
                const QPoint at = side.horizontal ? QPoint(along, across) : QPoint(across, along);
                if (image.rect().contains(at))
                    best = std::max(best, contrastRatio(image.pixel(at) & 0xffffff, ground));
            }
            standing.append(best);
        }
        std::sort(standing.begin(), standing.end());
        // the tenth from the bottom: a few blended corner pixels may fall short
        const double tenth = standing.isEmpty() ? 1 : standing.at(standing.size() / 10);
        const bool ok = side.last >= side.first && tenth >= 3;
        shown = shown && ok;
        std::printf("  focus frame %-8s on %s  %5.2f:1%s\n", side.name,
                    qPrintable(QColor(ground).name()), tenth, ok ? "" : "  BELOW 3");
    }
    return shown;
}

// The window with its frame, cut out of a picture of the screen.
void saveWindow(const QImage &screen, const QWidget &window, const QString &file)
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRect frame = window.frameGeometry();
    const QRect pixels(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)),
                       QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
    if (!screen.copy(pixels.intersected(screen.rect())).save(file))
        qFatal("windowpictures: cannot write %s", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        qFatal("usage: windowpictures FOLDER light|dark");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString scheme = QString::fromLocal8Bit(argv[2]);
    std::optional<DarkTheme> dark;
    if (scheme == QLatin1String("dark"))
        dark.emplace();
    const QString suffix = QStringLiteral("-%1@%2x.png")
                               .arg(scheme)
                               .arg(QGuiApplication::primaryScreen()->devicePixelRatio());
    bool readable = true;

    {
        TWaitDialog splash;
        const QImage screen = screenWith({&splash});
        auto *image = splash.findChild<QLabel *>(QStringLiteral("Image"));
        readable &= measure(screen,
                            {{QStringLiteral("splash: name"), image, {164, 51, 180, 40}},
                             {QStringLiteral("splash: tag line"), image, {164, 112, 160, 40}},
                             {QStringLiteral("splash: maker"), image, {297, 214, 120, 24}},
                             {QStringLiteral("splash: copyright line"), image, {18, 238, 140, 9}}},
                            folder + QStringLiteral("/splash") + suffix);
    }

    WindowFixture fx;
    const QList<QByteArray> files = {
        writeFile(fx.programDir.filePath(QStringLiteral("report.txt")), "a"),
        writeFile(fx.programDir.filePath(QStringLiteral("notes.txt")), "b"),
        writeFile(fx.programDir.filePath(QStringLiteral("photo.jpg")), "c")};
    fx.chooser.answer(files);
    const auto window = fx.makeWindow();
    const auto trigger = [&](const char *name) {
        window->findChild<QAction *>(QLatin1String(name))->trigger();
    };
    trigger("SelectFingerprints1");
    trigger("GenerateFingerprints1");
    if (!showAsUsed(*window))
        qFatal("windowpictures: the window is not shown with the grid's editor open");
    TSortGrid *grid = window->SortGrid1();
    shownEditor(*grid)->deselect(); // a selection takes the desktop's highlight colours
    saveWindow(screenWith({window.get()}), *window, folder + QStringLiteral("/generated") + suffix);
    writeFile(QFile::decodeName(files[1]), "changed");
    trigger("VerifyFingerprints1");
    if (!showAsUsed(*window))
        qFatal("windowpictures: the grid's editor does not open again after Verify");
    shownEditor(*grid)->deselect();
    QList<Text> texts;
    const QHeaderView *header = grid->horizontalHeader();
    for (int col = 0; col < 3; ++col) {
        texts.append({QStringLiteral("header %1").arg(col),
                      header->viewport(),
                      {header->sectionViewportPosition(col), 0, grid->columnWidth(col), 24}});
        for (int row = 0; row < 3; ++row)
            texts.append({QStringLiteral("cell %1,%2").arg(col).arg(row + 1), grid->viewport(),
                          grid->visualRect(grid->model()->index(row, col))});
    }
    auto *status = window->findChild<QLabel *>(QStringLiteral("StatusText"));
    texts.append({QStringLiteral("status line"), status, status->rect()});
    for (QAction *menu : window->menuBar()->actions())
        texts.append({QStringLiteral("menu ") + menu->text(), window->menuBar(),
                      window->menuBar()->actionGeometry(menu)});
    const QImage verified = screenWith({window.get()});
    saveWindow(verified, *window, folder + QStringLiteral("/verified") + suffix);
    readable &= measure(verified, texts, folder + QStringLiteral("/main") + suffix);

    // Down and Right, as a user walks the grid: the current cell shows where the keyboard is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::qWait(100);
    readable &= measureFrame(screenWith({window.get()}), *grid,
                             folder + QStringLiteral("/focus") + suffix);

    ProgramValues values;
    values.ProductName = QStringLiteral("Quorvid");
    values.ProductVersion = QStringLiteral("3.4");
    values.MainCaption = QStringLiteral("Quorvid 3.4");
    TAboutDialog about(values);
    about.show();
    texts.clear();
    for (const QLabel *label : about.findChildren<QLabel *>())
        if (label->objectName() != QLatin1String("AboutIco"))
            texts.append({QStringLiteral("About: ") + label->objectName(), label, label->rect()});
    auto *close = about.findChild<QPushButton *>(QStringLiteral("CloseBut"));
    texts.append({QStringLiteral("About: CloseBut"), close, close->rect().adjusted(3, 3, -3, -3)});
    readable &= measure(screenWith({&about}), texts, folder + QStringLiteral("/about") + suffix);
    return readable ? 0 : 1;
}
