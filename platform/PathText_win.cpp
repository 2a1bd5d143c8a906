#include "platform/PathText.h"

#include <QStringDecoder>

QByteArray pathFromText(const QString &text)
{
    return text.toUtf8();
}

QString textOfPath(const QByteArray &path)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(path);
    if (!utf8.hasError())
        return text;
    return QString::fromLocal8Bit(path); // the ANSI code page on Windows
}
