/*
 * Turns an error code into words, asking the platform's own lookup first and the C library for
 * whatever that leaves open.
 */
#include "platform/SystemError.h"

#include <cstring>

QString systemErrorText(int errorCode)
{
    if (std::optional<QString> text = nativeErrorText(errorCode))
        return *std::move(text);
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

QString withCause(const QString &message, int errorCode)
{
    return errorCode == 0 ? message : message + QStringLiteral(": ") + systemErrorText(errorCode);
}
