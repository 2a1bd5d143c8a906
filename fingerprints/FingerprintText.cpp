/*
 * Fills the text with separators first, 3 * 16 - 1 = 47 of them, then overwrites two of every
 * three: 0x3F becomes "3F".
 */
#include "fingerprints/FingerprintText.h"

QByteArray FingerprintText(const TMD5Digest &digest)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QByteArray text(3 * int(digest.size()) - 1, ':');
    char *out = text.data();
    for (quint8 byte : digest) {
        out[0] = hexDigits[byte >> 4];
        out[1] = hexDigits[byte & 0x0F];
        out += 3;
    }
    return text;
}
