#include "app/MainDlg.h"

#include "Identity.h"
#include "app/AboutDlg.h"
#include "app/Bevel.h"
#include "app/FileDrop.h"
#include "app/WindowFont.h"
#include "app/PictureButton.h"
#include "app/Pictures.h"
#include "app/ProgramValues.h"
#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "grid/TSortGrid.h"
#include "listfile/ListCommands.h"
#include "platform/Beeper.h"
#include "platform/CursorGuard.h"
#include "platform/ErrorBox.h"
#include "platform/FileDialogs.h"
#include "platform/Shell.h"
#include "platform/StatusCodes.h"
#include "settings/SettingsStore.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ToolBarHeight = 33;
constexpr int StatusBarHeight = 19;
constexpr int ClientWidth = 632;
constexpr int ClientHeight = 410;

// Texts handed to the help and shell calls are cut after their 255th character.
QByteArray cut255(const QByteArray &text)
{
    return text.left(255);
}

QFont windowFont()
{
    return msSansSerif(11);
}

} // namespace

TMainDialog::TMainDialog(ProgramValues &values, const MainDialogServices &services, QWidget *parent)
    : QMainWindow(parent), m_values(values), m_services(services), m_cells(new CellStore(this)),
      m_openDialog(std::make_unique<TOpenDialog>(services.chooser)),
      m_saveDialog(std::make_unique<TSaveDialog>(services.chooser))
{
    registerPictures();
    setObjectName(QStringLiteral("MainDialog"));
    setFont(windowFont());
    // The window shows the program's icon, which InitApplication gives the whole application.

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    createToolBar();
    createGrid();
    layout->addWidget(m_panel2);
    layout->addWidget(m_panel3, 1);
    createStatusBar();
    createMenus();
    setAcceptDrops(true);

    // The design size: a client area of 632 x 410 below the menu bar, the grid area 632 x 358.
    resize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight);
    m_panel3->resize(ClientWidth, ClientHeight - ToolBarHeight - StatusBarHeight);
    m_sortGrid->resize(m_panel3->size());

    guard([this] { FormCreate(); });
}

TMainDialog::~TMainDialog() = default;

template <typename Body> void TMainDialog::guard(Body &&body)
{
    guarded(m_services.errorBox, std::forward<Body>(body));
    // A box or dialog shown from the menu bar hands the focus back to the menu bar when it
    // closes, which then keeps it with no menu open: the keys would reach neither a menu nor the
    // grid. The grid is the window's one place for the keyboard.
    if (focusWidget() == menuBar() && !menuBar()->activeAction())
        m_sortGrid->setFocus(Qt::OtherFocusReason);
}

void TMainDialog::createToolBar()
{
    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setFixedHeight(ToolBarHeight);

    auto *bevel3 = new TBevel(TBevel::TopLine, m_panel2);
    bevel3->setObjectName(QStringLiteral("Bevel3"));
    auto *bevel1 = new TBevel(TBevel::BottomLine, m_panel2);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    m_panel2->installEventFilter(this); // keeps the bevels along the panel's edges

    addButton("ButSelect", "select", QStringLiteral("Select Files"), 2,
              &TMainDialog::SelectFingerprints1Click);
    addButton("ButLoad", "load", QStringLiteral("Load From File"), 28, &TMainDialog::Load1Click);
    addButton("ButGenerate", "generate", QStringLiteral("Generate Fingerprints"), 58,
              &TMainDialog::GenerateFingerprints1Click);
    addButton("ButVerify", "verify", QStringLiteral("Verify Fingerprints"), 84,
              &TMainDialog::VerifyFingerprints1Click);
}

QToolButton *TMainDialog::addButton(const char *name, const char *picture, const QString &hint,
                                    int left, void (TMainDialog::*handler)())
{
    auto *button = new TPictureButton(m_panel2);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(pictureIcon(QLatin1String(picture)));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setGeometry(left, 4, 26, 26);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
}

void TMainDialog::createGrid()
{
    m_panel3 = new QWidget(this);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    auto *layout = new QVBoxLayout(m_panel3);
    layout->setContentsMargins(0, 0, 0, 0);

    m_sortGrid = new TSortGrid(m_cells, m_services.errorBox, m_panel3);
    m_sortGrid->setObjectName(QStringLiteral("SortGrid1"));
    m_sortGrid->setAccessibleName(QStringLiteral("Fingerprint list"));
    QFont gridFont = windowFont();
    m_sortGrid->setFont(gridFont);
    // The cells take the palette's base and text colours, as the grid took the system's window
    // colours: a dark scheme gives light text on a dark grid.
    layout->addWidget(m_sortGrid);

    m_panel3->installEventFilter(this); // its resizing runs the column-width rule
    connect(m_sortGrid, &TSortGrid::ColumnWidthsChanged, this,
            &TMainDialog::SortGrid1ColumnWidthsChanged);
}

void TMainDialog::createStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setAccessibleName(QStringLiteral("Status bar"));
    bar->setSizeGripEnabled(true);
    bar->setFixedHeight(StatusBarHeight);
    if (auto *grip = bar->findChild<QSizeGrip *>())
        grip->setAccessibleName(QStringLiteral("Size grip"));
    // A permanent label, not showMessage(): Qt clears a temporary message whenever a menu item
    // is hovered, and ours stays until the next ShowErr. A screen reader finds it by its name
    // whether or not it holds a message, and reads the message as its description.
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("StatusText"));
    m_statusText->setAccessibleName(QStringLiteral("Status line"));
    bar->addWidget(m_statusText, 1);
    setStatusBar(bar);
}

void TMainDialog::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setAccessibleName(QStringLiteral("Menu bar"));

    auto addMenu = [bar](const char *name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        // A screen reader names the open menu as its item reads: "File".
        menu->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        return menu;
    };

    QMenu *file = addMenu("Run1", QStringLiteral("&File"));
    addItem(file, "SelectFingerprints1", QStringLiteral("S&elect..."),
            &TMainDialog::SelectFingerprints1Click);
    addItem(file, "Load1", QStringLiteral("&Load..."), &TMainDialog::Load1Click);
    addSeparator(file, "N4");
    m_saveItem = addItem(file, "SaveFingerprints1", QStringLiteral("&Save"),
                         &TMainDialog::SaveFingerprints1Click);
    m_saveItem->setEnabled(false);
    addItem(file, "SaveAsFingerprints1", QStringLiteral("Save &As..."),
            &TMainDialog::SaveAsFingerprints1Click);
    addSeparator(file, "N1");
    addItem(file, "Exit1", QStringLiteral("E&xit"), &TMainDialog::Exit1Click);

    QMenu *run = addMenu("Run2", QStringLiteral("&Run"));
    addItem(run, "GenerateFingerprints1", QStringLiteral("&Generate"),
            &TMainDialog::GenerateFingerprints1Click);
    addItem(run, "VerifyFingerprints1", QStringLiteral("&Verify"),
            &TMainDialog::VerifyFingerprints1Click);
    addSeparator(run, "N5");
    addItem(run, "Clear1", QStringLiteral("&Clear"), &TMainDialog::Clear1Click);

    QMenu *internet = addMenu("Internet1", QStringLiteral("&Internet"));
    addItem(internet, "HomePage1", QStringLiteral("&Home Page..."), &TMainDialog::HomePage1Click);
    addItem(internet, "TechSupport1", QStringLiteral("&Tech Support..."),
            &TMainDialog::TechSupport1Click);
    addItem(internet, "Downloads1", QStringLiteral("&Downloads..."), &TMainDialog::Downloads1Click);

    QMenu *help = addMenu("Help1", QStringLiteral("&Help"));
    addItem(help, "HelpTopics1", QStringLiteral("Help &Topics"), &TMainDialog::HelpTopics1Click);
    addSeparator(help, "N2");
    addItem(help, "Instructions1", QStringLiteral("&Instructions..."),
            &TMainDialog::Instructions1Click);
    addItem(help, "Norices1", QStringLiteral("&Notices..."), &TMainDialog::Norices1Click);
    addItem(help, "ShowLicense1", QStringLiteral("Show &License..."),
            &TMainDialog::ShowLicense1Click);
    addSeparator(help, "N3");
    addItem(help, "AboutQuorvid1", QStringLiteral("&About Quorvid..."),
            &TMainDialog::AboutQuorvid1Click);
}

QAction *TMainDialog::addItem(QMenu *menu, const char *name, const QString &caption,
                              void (TMainDialog::*handler)())
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setParent(this); // findChild() reaches every item from the window
    connect(item, &QAction::triggered, this, handler);
    return item;
}

void TMainDialog::addSeparator(QMenu *menu, const char *name)
{
    QAction *separator = menu->addSeparator();
    separator->setObjectName(QLatin1String(name));
    separator->setParent(this);
}

void TMainDialog::FormCreate()
{
    const CursorGuard hourglass;
    SettingsStore settings(m_services.registry, m_services.fileSystem, m_services.programFolder);

    m_values.ProductName = QLatin1String(Identity::ProductName);
    m_values.ProductVersion = QLatin1String(Identity::ProductVersion);

    m_values.SoundEnabled = settings.LoadSound();

    WriteHeaderRow(*m_cells);
    applyColumnWidthRule(m_sortGrid->width());

    m_values.DialogFilter = settings.BuildDialogFilter();
    m_values.BrowserInstalled = settings.CheckBrowser();

    m_values.MainCaption = m_values.ProductName + QLatin1Char(' ') + m_values.ProductVersion;
    setWindowTitle(m_values.MainCaption);

    m_statusText->clear();
    m_statusText->setAccessibleDescription(QString());
    // Leaving the scope releases the settings stores and restores the cursor, also when a step
    // above throws.
}

void TMainDialog::applyColumnWidthRule(int availableWidth)
{
    m_sortGrid->SetColWidths(StatusColumn, 40);
    m_sortGrid->SetColWidths(FingerprintColumn, 300);
    m_sortGrid->SetColWidths(FileNameColumn, availableWidth - m_sortGrid->ColWidths(StatusColumn) -
                                                 m_sortGrid->ColWidths(FingerprintColumn) - 6);
}

void TMainDialog::SortGrid1ColumnWidthsChanged()
{
    guard([this] { applyColumnWidthRule(m_panel3->width()); });
}

bool TMainDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_panel3) {
            SortGrid1ColumnWidthsChanged();
        } else if (watched == m_panel2) {
            const int w = m_panel2->width();
            m_panel2->findChild<TBevel *>(QStringLiteral("Bevel3"))->setGeometry(0, 0, w, 9);
            m_panel2->findChild<TBevel *>(QStringLiteral("Bevel1"))
                ->setGeometry(0, m_panel2->height() - 6, w, 6);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainDialog::showEvent(QShowEvent *event)
{
    if (!m_centred) {
        m_centred = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    }
    QMainWindow::showEvent(event);
}

QString TMainDialog::StatusText() const
{
    return m_statusText->text();
}

void TMainDialog::ShowErr(int code)
{
    QString text;
    switch (code) {
    case StatusCode::NoListFile:
        text = QStringLiteral("No open file to save to");
        break;
    case StatusCode::BadFingerprints:
        text = QStringLiteral("Attention bad fingerprints");
        break;
    case StatusCode::NoBrowser:
        text = QStringLiteral("Web browser not installed.");
        break;
    default:
        text = QStringLiteral("Unknow error occurred.");
        break;
    }
    // Painted now, not at the next pass of the event loop: Verify calls this from its loop. The
    // text already shown needs no painting; a Verify of many failing rows would spend its time
    // drawing the same line again.
    if (m_statusText->text() != text) {
        m_statusText->setText(text);
        m_statusText->setAccessibleDescription(text);
        m_statusText->repaint();
    }
    if (m_values.SoundEnabled)
        m_services.beeper.warningBeep();
}

void TMainDialog::SelectFingerprints1Click()
{
    guard([this] { SelectFiles(*m_openDialog, m_values.DialogFilter, *m_cells); });
}

void TMainDialog::Clear1Click()
{
    guard([this] { ClearList(*m_openDialog, *m_cells); });
}

void TMainDialog::GenerateFingerprints1Click()
{
    guard([this] { GenerateFingerprints(*m_cells); });
}

void TMainDialog::VerifyFingerprints1Click()
{
    guard([this] { VerifyFingerprints(*m_cells, [this](int code) { ShowErr(code); }); });
}

void TMainDialog::SaveAsFingerprints1Click()
{
    guard([this] {
        SaveAsList(
            *m_saveDialog, m_values.DialogFilter, m_values.ListFileName,
            [this] { m_saveItem->setEnabled(true); }, *m_cells, m_services.fileSystem);
    });
}

void TMainDialog::SaveFingerprints1Click()
{
    guard([this] {
        SaveList(
            m_values.ListFileName, [this](int code) { ShowErr(code); }, *m_cells,
            m_services.fileSystem);
    });
}

void TMainDialog::Load1Click()
{
    guard([this] {
        LoadList(*m_openDialog, m_values.DialogFilter, *m_cells, m_services.fileSystem);
    });
}

void TMainDialog::OpenList(const QByteArray &path)
{
    guard([&] { LoadListFile(path, *m_cells, m_services.fileSystem); });
}

namespace {

// A drop only ever copies: taking the files away (a move) is no way to list them.
bool acceptAsCopy(QDropEvent *event)
{
    if (!(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void TMainDialog::dragEnterEvent(QDragEnterEvent *event)
{
    m_dropTakesFiles = false;
    guard([&] {
        m_dropTakesFiles = DroppedFiles(*event->mimeData(), m_services.fileSystem).has_value();
    });
    if (!m_dropTakesFiles || !acceptAsCopy(event))
        event->ignore();
}

void TMainDialog::dragMoveEvent(QDragMoveEvent *event)
{
    // The source proposes another action as keys are pressed: it stays a copy, or nothing.
    if (!m_dropTakesFiles || !acceptAsCopy(event))
        event->ignore();
}

void TMainDialog::dropEvent(QDropEvent *event)
{
    guard([&] {
        // Looked at again: a file may have gone since the drag came in.
        const std::optional<QList<QByteArray>> files =
            DroppedFiles(*event->mimeData(), m_services.fileSystem);
        if (!files || !acceptAsCopy(event)) {
            event->ignore();
            return;
        }
        FillListWithFiles(*files, *m_cells);
    });
    m_dropTakesFiles = false;
}

void TMainDialog::Exit1Click()
{
    guard([this] { close(); });
}

void TMainDialog::HelpTopics1Click()
{
    guard([this] {
        m_services.shell.winHelp(cut255(m_services.programFolder + ApplicationHelpFile),
                                 Shell::HELP_FINDER, 0);
    });
}

void TMainDialog::openDocument(const QByteArray &name)
{
    guard([&] {
        const QByteArray folder = cut255(m_services.programFolder);
        m_services.shell.shellExecute("open", "notepad.exe", name, folder, Shell::SW_SHOWNORMAL);
    });
}

void TMainDialog::Instructions1Click()
{
    openDocument("instruct.txt");
}

void TMainDialog::Norices1Click()
{
    openDocument("release.txt");
}

void TMainDialog::ShowLicense1Click()
{
    openDocument("license.txt");
}

void TMainDialog::openWebPage(const QByteArray &address)
{
    guard([&] {
        if (m_values.BrowserInstalled)
            m_services.shell.shellExecute("open", address, {}, {}, Shell::SW_SHOWNORMAL);
        else
            ShowErr(StatusCode::NoBrowser);
    });
}

void TMainDialog::HomePage1Click()
{
    openWebPage(Identity::Homepage);
}

void TMainDialog::TechSupport1Click()
{
    openWebPage(QByteArray(Identity::Homepage) + "support.html");
}

void TMainDialog::Downloads1Click()
{
    openWebPage(QByteArray(Identity::Homepage) + "freebies.html");
}

void TMainDialog::AboutQuorvid1Click()
{
    guard([this] {
        if (!m_aboutDialog)
            return;
        m_aboutDialog->exec();
    });
}
