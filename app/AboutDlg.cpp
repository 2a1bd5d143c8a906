/*
 * Builds a fixed-size information box without a layout, giving each child its place in pixels. The
 * constructor runs createComponents before FormCreate, because FormCreate writes into the product
 * label made there. The ProgramValues texts are read once, at that point, so they must be filled
 * in before the box is constructed. The button and the Enter key both end in CloseButClick, which
 * hides the box but does not delete it, so it can be shown again.
 */
#include "app/AboutDlg.h"

#include "Identity.h"

#include "app/Bevel.h"
#include "app/Pictures.h"
#include "app/WindowFont.h"
#include "app/ProgramValues.h"
#include "platform/CursorGuard.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

TBevel *makeLine(QWidget *parent, const char *name, int top)
{
    auto *bevel = new TBevel(TBevel::BottomLine, parent);
    bevel->setObjectName(QLatin1String(name));
    // Two pixels is just enough for BottomLine: its dark line takes row 0 and its light line row
    // 1.
    bevel->setGeometry(90, top, 250, 2);
    return bevel;
}

} // namespace

TAboutDialog::TAboutDialog(const ProgramValues &values, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_values(values)
{
    registerPictures();
    setObjectName(QStringLiteral("AboutDialog"));
    setFixedSize(378, 323);
    // Set before the children exist, since makeLabel measures each text in the font the label
    // inherits from the box.
    setFont(msSansSerif(11));
    // The palette's base and text colours, white and black in a light scheme as the box was
    // drawn, light text on dark ground in a dark one.
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setAutoFillBackground(true);
    createComponents();
    // On an available area of 1920 x 1040 at the origin the centres are (959, 519) and (188, 161),
    // so the box goes to (771, 358). Without a screen, its placing is left to Qt.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TAboutDialog::createComponents()
{
    m_aboutIco = new QLabel(this);
    m_aboutIco->setObjectName(QStringLiteral("AboutIco"));
    m_aboutIco->setAccessibleName(QStringLiteral("Quorvid icon"));
    // The icon's 32-pixel picture, or its 64-pixel one on a screen of two device pixels to a
    // pixel.
    m_aboutIco->setPixmap(programIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    m_aboutIco->move(26, 20);
    m_aboutIco->adjustSize();

    m_labProd = makeLabel(this, "LabProd_1", QString(), 90, 24);
    m_labProd->setFont(msSansSerif(19));

    makeLabel(this, "LabNotice",
              QStringLiteral("Copyright \u00A9 2026 ") + QLatin1String(Identity::Maker), 90, 76);
    makeLine(this, "Bevel1", 98);
    makeLabel(this, "Label3", QStringLiteral("12 Lantern Row"), 90, 108);
    makeLabel(this, "Label4", QStringLiteral("Harwick HW1 4QZ"), 90, 124);
    makeLabel(this, "Label5", QStringLiteral("Freeland"), 90, 140);
    makeLabel(this, "EmailLab", QStringLiteral("email: ") + QLatin1String(Identity::Contact), 90, 166);
    makeLabel(this, "WWWLabel", QStringLiteral("web: ") + QLatin1String(Identity::Homepage), 90, 182);
    makeLine(this, "Bevel2", 204);

    m_closeBut = new QPushButton(QStringLiteral("&Close"), this);
    m_closeBut->setObjectName(QStringLiteral("CloseBut"));
    // Without the focus the button receives no key presses, so they reach keyPressEvent of the
    // box.
    m_closeBut->setFocusPolicy(Qt::NoFocus);
    m_closeBut->setAutoDefault(false);
    m_closeBut->setGeometry(156, 280, 74, 23);
    connect(m_closeBut, &QPushButton::clicked, this, &TAboutDialog::CloseButClick);
}

void TAboutDialog::FormCreate()
{
    const CursorGuard hourglass;
    setWindowTitle(QStringLiteral("About ") + m_values.MainCaption);
    m_labProd->setText(m_values.ProductName + QLatin1Char(' ') + m_values.ProductVersion +
                       QStringLiteral(" for Windows"));
    // The label was sized while its text was empty, and no layout resizes it, so the new text
    // would be cut off without this.
    m_labProd->adjustSize();
}

void TAboutDialog::CloseButClick()
{
    reject();
}

void TAboutDialog::FormKeyDown(QObject *, quint16 &key, Qt::KeyboardModifiers)
{
    if (key == VK_RETURN)
        CloseButClick();
}

void TAboutDialog::keyPressEvent(QKeyEvent *event)
{
    // Every key goes to FormKeyDown alone: Escape, in particular, does not close the box.
    quint16 key = 0;
    // Both Enter keys become 13; any other key stays 0, which FormKeyDown ignores.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = VK_RETURN;
    FormKeyDown(this, key, event->modifiers());
    event->accept();
}
