#include "check/Output.h"

#include "check/Progress.h"
#include "check/ShownName.h"
#include "files/InOutError.h"
#include "platform/Console.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <cstdio>

void writeOut(const QByteArray &bytes)
{
    Console::write(Console::Stream::Output, bytes);
}

void writeError(const QByteArray &bytes)
{
    std::fflush(stdout);
    Console::write(Console::Stream::Error, bytes);
}

void message(const QByteArray &text)
{
    clearProgressLine();
    writeError("quorvid-check: " + text + '\n');
}

void message(const QByteArray &path, const QByteArray &text)
{
    message(shownPath(path) + ": " + text);
}

void message(const QByteArray &path, const QString &text)
{
    message(path, text.toUtf8());
}

QString systemMessage(const Exception &e)
{
    if (dynamic_cast<const CharacterDeviceRefused *>(&e))
        return QString::fromLatin1(CharacterDeviceRefused::Reason);
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return systemErrorText(io->ErrorCode());
    return e.Message();
}

QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero)
{
    QByteArray line = nameLine(verdict, name, zero);
    if (!reason.isEmpty())
        line += ": " + reason.toUtf8();
    line += zero ? '\0' : '\n';
    return line;
}
