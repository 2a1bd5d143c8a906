#include "Beeper.h"
#include "ErrorBox.h"
#include "FileDialogs.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "Shell.h"
#include "Sleeper.h"
#include "Startup.h"
#include "TextFile.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InitApplication();

    QtFileChooser chooser(nullptr);
    MessageBoxErrorBox errorBox(QLatin1String(ApplicationTitle), nullptr);
    SystemBeeper beeper;
    DesktopShell shell;
    FileRegistry registry(FileRegistry::defaultStorePath());
    PosixFileSystem fileSystem;
    ThreadSleeper sleeper;

    QuorvidProgram program(
        {chooser, errorBox, beeper, shell, registry, fileSystem, programFolder()}, sleeper);
    return program.run();
}
