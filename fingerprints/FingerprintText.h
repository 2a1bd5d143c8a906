#pragma once

#include "digest/MD5.h"

#include <QByteArray>

// The 16 digest bytes as upper-case hexadecimal pairs joined by ":", 47 characters.
QByteArray FingerprintText(const TMD5Digest &digest);
