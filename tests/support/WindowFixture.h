#pragma once

#include "support/FakeChooser.h"
#include "support/Fakes.h"
#include "support/GridEditor.h"
#include "support/TestFiles.h"

#include "app/MainDlg.h"
#include "app/ProgramValues.h"
#include "platform/FileSystem.h"
#include "grid/CellStore.h"
#include "winapi/FileRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A main window over fakes: a chooser that answers at once, a recording error box, shell and
// beeper, a registry store and a program folder in temporary folders of their own.
struct WindowFixture
{
    QTemporaryDir configDir;
    QTemporaryDir programDir;
    FakeChooser chooser;
    RecordingErrorBox errorBox;
    CountingBeeper beeper;
    RecordingShell shell;
    bool httpHandler = true;
    NativeFileSystem fileSystem;
    FileRegistry registry{configDir.filePath(QStringLiteral("Quorvid.reg")), fileSystem,
                          [this] { return httpHandler; }};
    ProgramValues values;

    MainDialogServices services()
    {
        return {chooser,
                errorBox,
                beeper,
                shell,
                registry,
                fileSystem,
                QFile::encodeName(programDir.path()) + '/'};
    }

    // Writes the settings file that start-up reads from the program folder.
    void writeSettings(const QByteArray &text)
    {
        writeFile(programDir.filePath(QStringLiteral("Quorvid.dat")), text);
    }

    std::unique_ptr<TMainDialog> makeWindow()
    {
        return std::make_unique<TMainDialog>(values, services());
    }
};

// Shows the window as a user has it: exposed by the window system, the grid focused and its
// editor open on the first File Name cell. Returns whether all of that happened.
inline bool showAsUsed(TMainDialog &window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window) &&
           openEditor(*window.SortGrid1(), 0, FileNameColumn) != nullptr;
}
