#pragma once

#include <QByteArray>

// Hands help files, documents and web addresses to the desktop. No call waits for the viewer,
// editor or browser, and none reports whether it could start one.
class Shell
{
public:
    static constexpr unsigned HELP_FINDER = 11; // open the help at its contents
    static constexpr int SW_SHOWNORMAL = 1;

    virtual ~Shell() = default;

    // Opens the help file at path with the given help command and data.
    virtual void winHelp(const QByteArray &path, unsigned command, quintptr data) = 0;

    // Runs operation ("open") on file with the given parameters and working directory; file
    // "notepad.exe" stands for the desktop's text editor, which then opens the document named
    // by parameters.
    virtual void shellExecute(const QByteArray &operation, const QByteArray &file,
                              const QByteArray &parameters, const QByteArray &directory,
                              int showCommand) = 0;
};

// The shell over the desktop's handlers for files and web addresses.
class DesktopShell final : public Shell
{
public:
    void winHelp(const QByteArray &path, unsigned command, quintptr data) override;
    void shellExecute(const QByteArray &operation, const QByteArray &file,
                      const QByteArray &parameters, const QByteArray &directory,
                      int showCommand) override;
};
