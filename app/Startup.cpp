#include "app/Startup.h"

#include "app/AboutDlg.h"
#include "app/Pictures.h"
#include "app/WaitWin.h"
#include "platform/Sleeper.h"

#include <QApplication>

void InitApplication()
{
    QApplication::setApplicationName(QLatin1String(Identity::ProductName));
    QApplication::setApplicationVersion(QLatin1String(Identity::ProductVersion));
    QApplication::setOrganizationName(QLatin1String(Identity::Maker));
    // Names quorvid.desktop: the window's app id on Wayland, by which a desktop finds its entry
    // and icon.
    QApplication::setDesktopFileName(QStringLiteral("quorvid"));
    QApplication::setWindowIcon(programIcon());
}

QuorvidProgram::QuorvidProgram(const MainDialogServices &services, Sleeper &sleeper)
{
    auto splash = std::make_unique<TWaitDialog>();
    splash->showPainted();

    QApplication::setApplicationDisplayName(QLatin1String(ApplicationTitle));
    qApp->setProperty("helpFile", QLatin1String(ApplicationHelpFile));

    m_mainDialog = std::make_unique<TMainDialog>(m_values, services);
    m_aboutDialog = std::make_unique<TAboutDialog>(m_values);
    m_mainDialog->setAboutDialog(m_aboutDialog.get());

    // Holds the splash; no events are handled meanwhile, so nothing repaints.
    sleeper.sleep(3000);
    splash.reset();
}

QuorvidProgram::~QuorvidProgram() = default;

int QuorvidProgram::run()
{
    m_mainDialog->show();
    return QApplication::exec();
}
