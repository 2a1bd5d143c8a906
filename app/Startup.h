#pragma once

#include "app/MainDlg.h"
#include "app/ProgramValues.h"

#include <QByteArray>

#include <memory>
#include <optional>

class Sleeper;
class TAboutDialog;
class TWaitDialog;

// The application object's identity: name, version, maker and icon.
void InitApplication();

// The program's windows and values for one run, made by the start-up sequence: the splash, the
// main window, the About box, the three-second hold, the splash gone.
class QuorvidProgram
{
public:
    QuorvidProgram(const MainDialogServices &services, Sleeper &sleeper);
    ~QuorvidProgram();

    TMainDialog *MainDialog() const { return m_mainDialog.get(); }
    TAboutDialog *AboutDialog() const { return m_aboutDialog.get(); }
    ProgramValues &Values() { return m_values; }

    // Shows the main window and runs the message loop until it closes. A list file given, as on
    // the command line, is loaded once the window is up, as Load loads it.
    int run(const std::optional<QByteArray> &listFile = std::nullopt);

private:
    ProgramValues m_values;
    std::unique_ptr<TMainDialog> m_mainDialog;
    std::unique_ptr<TAboutDialog> m_aboutDialog;
};
