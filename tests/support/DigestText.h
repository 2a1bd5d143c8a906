#pragma once

#include "digest/MD5.h"

#include <QByteArray>

// The 16 digest bytes as 32 lower-case hexadecimal digits, as md5sum prints them.
inline QByteArray hex(const TMD5Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()))
        .toHex();
}
