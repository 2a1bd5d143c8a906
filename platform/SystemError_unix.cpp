#include "platform/SystemError.h"

#include <QString>

#include <cstring>

QString systemErrorText(int errorCode)
{
    return QString::fromLocal8Bit(std::strerror(errorCode));
}
