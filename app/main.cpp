#include "app/Startup.h"
#include "files/FileSystem.h"
#include "files/PosixIo.h"
#include "platform/Beeper.h"
#include "platform/ErrorBox.h"
#include "platform/FileDialogs.h"
#include "platform/ProgramPath.h"
#include "platform/Shell.h"
#include "platform/Sleeper.h"
#include "winapi/Registry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything is written: a file-size limit is an error to report, not the end.
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    InitApplication();

    FileSystem &fileSystem = systemFileSystem();
    QtFileChooser chooser(nullptr, fileSystem);
    MessageBoxErrorBox errorBox(QLatin1String(ApplicationTitle), nullptr);
    SystemBeeper beeper;
    DesktopShell shell;
    const std::unique_ptr<Registry> registry = systemRegistry(fileSystem);
    ThreadSleeper sleeper;

    QuorvidProgram program(
        {chooser, errorBox, beeper, shell, *registry, fileSystem, programFolder()}, sleeper);
    return program.run();
}
