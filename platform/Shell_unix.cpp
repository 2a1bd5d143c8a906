#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

namespace {

// Hands a file or web address to the desktop's handler for it, started in directory; nothing
// waits for the handler, and a missing one shows nothing.
void openWithDesktop(const QUrl &url, const QString &directory)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {target}, directory))
        return;
    QDesktopServices::openUrl(url);
}

} // namespace

void DesktopShell::winHelp(const QByteArray &path, unsigned command, quintptr data)
{
    Q_UNUSED(command); // the help document opens at its contents, which stand at its top
    Q_UNUSED(data);
    // The help ships as an HTML document beside the program, under the help file's name.
    QByteArray document = path;
    if (document.endsWith(".hlp"))
        document.chop(4);
    document += ".html";
    openWithDesktop(QUrl::fromLocalFile(QFile::decodeName(document)), QString());
}

void DesktopShell::shellExecute(const QByteArray &operation, const QByteArray &file,
                                const QByteArray &parameters, const QByteArray &directory,
                                int showCommand)
{
    Q_UNUSED(operation); // only "open" is ever asked for
    Q_UNUSED(showCommand);
    const QString dir = QFile::decodeName(directory);
    if (file == "notepad.exe") {
        // The desktop's text editor opens the document, which lies in the working directory.
        QString document = QFile::decodeName(parameters);
        if (!document.startsWith(QLatin1Char('/')))
            document.prepend(dir);
        openWithDesktop(QUrl::fromLocalFile(document), dir);
        return;
    }
    openWithDesktop(QUrl::fromEncoded(file), QString());
}
