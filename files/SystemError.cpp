/*
 * Puts errno values into words for messages.
 */
#include "files/SystemError.h"

#include <cstring>

QString withCause(const QString &message, int errorCode)
{
    return errorCode == 0 ? message : message + QStringLiteral(": ") + systemErrorText(errorCode);
}

QString systemErrorText(int errorCode)
{
    // The copy outlives strerror's buffer, which later calls may overwrite.
    return QString::fromLocal8Bit(std::strerror(errorCode));
}
