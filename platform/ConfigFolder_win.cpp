#include "platform/ConfigFolder.h"

#include <QDir>
#include <QString>

QByteArray userConfigFolder()
{
    // Only the tests keep a store of their own here, where it lies as on Linux.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    return (QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config"))
        .toUtf8();
}
