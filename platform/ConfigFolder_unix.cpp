#include "platform/ConfigFolder.h"

#include <QDir>
#include <QFile>

QByteArray userConfigFolder()
{
    // The environment's bytes: a folder whose name is no UTF-8 would not survive a round trip
    // through text.
    QByteArray folder = qgetenv("XDG_CONFIG_HOME");
    if (folder.startsWith('/'))
        return folder;
    folder = qgetenv("HOME");
    if (!folder.startsWith('/'))
        folder = QFile::encodeName(QDir::homePath());
    return folder + "/.config";
}
