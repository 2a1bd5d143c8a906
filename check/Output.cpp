#include "check/Output.h"

#include "check/Md5sumList.h"
#include "check/Progress.h"
#include "platform/Exception.h"
#include "files/InOutError.h"

#include <cstdio>
#include <cstring>

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void message(const QByteArray &text)
{
    clearProgressLine();
    std::fflush(stdout);
    const QByteArray line = "quorvid-check: " + text + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

void message(const QByteArray &path, const QString &text)
{
    message(path + ": " + text.toLocal8Bit());
}

QString systemMessage(const Exception &e)
{
    if (dynamic_cast<const CharacterDeviceRefused *>(&e))
        return QString::fromLatin1(CharacterDeviceRefused::Reason);
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return QString::fromLocal8Bit(std::strerror(io->ErrorCode()));
    return e.Message();
}

QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero)
{
    QByteArray line = nameLine(verdict, name, zero);
    if (!reason.isEmpty())
        line += ": " + reason.toLocal8Bit();
    line += zero ? '\0' : '\n';
    return line;
}
