// Reads its command line as Quorvid does, gives Qt its part, and loads the list named as Quorvid
// loads the one argument; writes what it found to the file $QUORVID_PROBE_OUTPUT (Wine loses a
// redirected standard output): "mirrored yes|no", then "row NAME" for each row, or "error TEXT".
#include "app/CommandLine.h"
#include "listfile/ListFile.h"
#include "platform/CommandLine.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/ProgramPath.h"
#include "rows/ListRows.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    ProgramArguments arguments(argc, argv);
    QGuiApplication app(arguments.qtArgc(), arguments.qtArgv());
    const CommandLine line = ParseCommandLine(arguments.ownArguments());

    QByteArray found = QByteArrayLiteral("mirrored ") +
                       (QGuiApplication::isRightToLeft() ? "yes" : "no") + '\n';
    if (!line.fault.isEmpty())
        found += "error " + line.fault + '\n';
    if (line.listFile) {
        try {
            ListRows rows;
            ReadListFile(rows, absolutePath(*line.listFile), systemFileSystem());
            for (qsizetype row = 0; row < rows.size(); ++row)
                found += "row " + rows.cell(row, FileNameColumn).toByteArray() + '\n';
        } catch (const Exception &e) {
            found += "error " + e.Message().toUtf8() + '\n';
        }
    }
    QFile out(QString::fromLocal8Bit(qgetenv("QUORVID_PROBE_OUTPUT")));
    return out.open(QIODevice::WriteOnly) && out.write(found) == found.size() ? 0 : 1;
}
