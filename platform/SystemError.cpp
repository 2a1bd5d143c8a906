#include "platform/SystemError.h"

QString withCause(const QString &message, int errorCode)
{
    return errorCode == 0 ? message : message + QStringLiteral(": ") + systemErrorText(errorCode);
}
