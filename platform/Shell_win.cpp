#include "platform/Shell.h"

#include "platform/PathText.h"

#include <QString>

#include <windows.h>

namespace {

std::wstring wide(const QByteArray &bytes)
{
    return textOfPath(bytes).toStdWString();
}

} // namespace

void DesktopShell::winHelp(const QByteArray &path, unsigned command, quintptr data)
{
    Q_UNUSED(command);
    Q_UNUSED(data);
    // Windows has no viewer for WinHelp files since Vista: the help ships as an HTML document
    // beside the program, under the help file's name, and the shell opens it in the browser.
    QByteArray document = path;
    if (document.endsWith(".hlp"))
        document.chop(4);
    document += ".html";
    const std::wstring file = wide(document);
    ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void DesktopShell::shellExecute(const QByteArray &operation, const QByteArray &file,
                                const QByteArray &parameters, const QByteArray &directory,
                                int showCommand)
{
    // The wide function: the program folder may be named outside the ANSI code page.
    const std::wstring op = wide(operation);
    const std::wstring target = wide(file);
    const std::wstring params = wide(parameters);
    const std::wstring dir = wide(directory);
    ::ShellExecuteW(nullptr, op.c_str(), target.c_str(), params.empty() ? nullptr : params.c_str(),
                    dir.empty() ? nullptr : dir.c_str(), showCommand);
}
