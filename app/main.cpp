#include "app/CommandLine.h"
#include "app/Startup.h"
#include "platform/FileSystem.h"
#include "platform/PosixIo.h"
#include "platform/Beeper.h"
#include "platform/CommandLine.h"
#include "platform/ErrorBox.h"
#include "platform/FileDialogs.h"
#include "platform/ParentConsole.h"
#include "platform/ProgramPath.h"
#include "platform/Shell.h"
#include "platform/Sleeper.h"
#include "winapi/FileRegistry.h"

#include <QApplication>

namespace {

void print(StarterStream stream, const QByteArray &text)
{
    writeForStarter(stream, text); // a window program started from a command prompt answers there
}

// --help and --version print and end the run; they need no display.
bool answered(const CommandLine &line)
{
    if (line.action == CommandLine::Help)
        print(StarterStream::Output, HelpText());
    else if (line.action == CommandLine::Version)
        print(StarterStream::Output, VersionText());
    return line.action != CommandLine::Start;
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before Qt sees them: Qt is given only the options before "--".
    ProgramArguments arguments(argc, argv);
    if (answered(ParseCommandLine(arguments.all())))
        return 0;
    // Before anything is written: a file-size limit is an error to report, not the end.
    ignoreFileSizeSignal();
    QApplication app(arguments.qtArgc(), arguments.qtArgv());
    InitApplication();

    // Qt has taken its own options (-platform, -style, ...) by now.
    CommandLine line = ParseCommandLine(arguments.ownArguments());
    if (answered(line))
        return 0;
    if (!line.fault.isEmpty())
        print(StarterStream::Error, QByteArray(Identity::ProductName) + ": " + line.fault + "\n" + UsageText());

    FileSystem &fileSystem = systemFileSystem();
    const std::unique_ptr<FileChooser> chooser = systemFileChooser(fileSystem);
    MessageBoxErrorBox errorBox(QLatin1String(ApplicationTitle), nullptr);
    SystemBeeper beeper;
    DesktopShell shell;
    const std::unique_ptr<Registry> registry = systemRegistry(fileSystem);
    ThreadSleeper sleeper;

    QuorvidProgram program(
        {*chooser, errorBox, beeper, shell, *registry, fileSystem, programFolder()}, sleeper);
    std::optional<QByteArray> listFile;
    if (line.listFile)
        listFile = absolutePath(*line.listFile);
    return program.run(listFile);
}
