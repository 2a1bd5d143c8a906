#include "Startup.h"

#include "AboutDlg.h"
#include "Pictures.h"
#include "Sleeper.h"
#include "WaitWin.h"

#include <QApplication>

void InitApplication()
{
    QApplication::setApplicationName(QStringLiteral("Quorvid"));
    QApplication::setApplicationVersion(QStringLiteral("3.4"));
    QApplication::setOrganizationName(QStringLiteral("Kelmaris"));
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
