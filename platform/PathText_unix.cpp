/*
 * Leaves both directions to QFile's file name encoding, so they follow one rule.
 */
#include "platform/PathText.h"

#include <QFile>

QByteArray pathFromText(const QString &text)
{
    return QFile::encodeName(text);
}

QString textOfPath(const QByteArray &path)
{
    return QFile::decodeName(path);
}

PathStyle systemPathStyle()
{
    return PathStyle::Posix;
}
