#include "platform/PathText.h"

QByteArray pathFromText(const QString &text)
{
    return text.toUtf8();
}

QString textOfPath(const QByteArray &path)
{
    // The same rule as the file system's: a name that is no UTF-8 is in the ANSI code page.
    return isUtf8(path) ? QString::fromUtf8(path) : QString::fromLocal8Bit(path);
}

PathStyle systemPathStyle()
{
    return PathStyle::Windows;
}
