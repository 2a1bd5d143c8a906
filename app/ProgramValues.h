#pragma once

#include "Identity.h"

#include <QByteArray>
#include <QString>

// The values that the whole program shares, one instance per run. Each is set at one place
// (start-up, or Save As for ListFileName) and only read elsewhere.
struct ProgramValues
{
    QString ProductName;
    QString ProductVersion;
    QString MainCaption;
    bool SoundEnabled = false;
    QString DialogFilter;
    bool BrowserInstalled = false;
    QByteArray ListFileName; // full path of the current list file, as the save dialog gave it
};

// Settings of the application object, made at start-up.
inline constexpr const char *ApplicationTitle = Identity::Title;
inline constexpr char ApplicationHelpFile[] = "Quorvid.hlp";
