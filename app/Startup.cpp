#include "app/Startup.h"

#include "app/AboutDlg.h"
#include "app/Pictures.h"
#include "app/WaitWin.h"
#include "platform/ErrorBox.h"
#include "platform/FileDialogs.h"
#include "platform/Sleeper.h"

#include <QApplication>
#include <QTimer>

void InitApplication()
{
    QApplication::setApplicationName(QLatin1String(Identity::ProductName));
    QApplication::setApplicationVersion(QLatin1String(Identity::ProductVersion));
    QApplication::setOrganizationName(QLatin1String(Identity::Maker));
    // Names the desktop entry: the window's app id on Wayland, by which a desktop finds its entry
    // and icon.
    QApplication::setDesktopFileName(QLatin1String(Identity::AppId));
    QApplication::setWindowIcon(programIcon());
}

QuorvidProgram::QuorvidProgram(const MainDialogServices &services, Sleeper &sleeper)
{
    auto splash = std::make_unique<TWaitDialog>();
    splash->showPainted();
    // A start-up failure is shown above the splash, which would otherwise hide it.
    services.errorBox.setOwner(splash.get());

    // The application's title, which the error box takes as its caption. Not Qt's display name:
    // Qt would append that to the title of every other window, dialogs included, where the
    // window manager shows it.
    qApp->setProperty("title", QLatin1String(ApplicationTitle));
    qApp->setProperty("helpFile", QLatin1String(ApplicationHelpFile));

    m_mainDialog = std::make_unique<TMainDialog>(m_values, services);
    // Every dialog belongs to the main window, so that none can fall behind it once the window
    // is activated: the window manager keeps an owned window above its owner.
    services.chooser.setOwner(m_mainDialog.get());
    m_aboutDialog = std::make_unique<TAboutDialog>(m_values, m_mainDialog.get());
    m_mainDialog->setAboutDialog(m_aboutDialog.get());

    // An error box may have stood over the splash: it is drawn whole again before the hold.
    splash->showPainted();
    // Holds the splash; no events are handled meanwhile, so nothing repaints.
    sleeper.sleep(3000);
    services.errorBox.setOwner(m_mainDialog.get());
    splash.reset();
}

QuorvidProgram::~QuorvidProgram() = default;

int QuorvidProgram::run(const std::optional<QByteArray> &listFile)
{
    m_mainDialog->show();
    if (listFile) {
        // From the message loop, so the window is up and an error box stands above it.
        QTimer::singleShot(0, m_mainDialog.get(),
                           [this, path = *listFile] { m_mainDialog->OpenList(path); });
    }
    return QApplication::exec();
}
