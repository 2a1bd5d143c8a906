#pragma once

#include "FakeChooser.h"
#include "Fakes.h"

#include "MainDlg.h"
#include "ProgramValues.h"
#include "Registry.h"
#include "TextFile.h"

#include <QFile>
#include <QTemporaryDir>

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
    FileRegistry registry{configDir.filePath(QStringLiteral("Quorvid.reg")),
                          [this] { return httpHandler; }};
    PosixFileSystem fileSystem;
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
        QFile file(programDir.filePath(QStringLiteral("Quorvid.dat")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write the settings file");
    }

    std::unique_ptr<TMainDialog> makeWindow()
    {
        return std::make_unique<TMainDialog>(values, services());
    }
};
