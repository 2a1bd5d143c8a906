/*
 * Turns a leading "0x" into "$", skips spaces, then reads hexadecimal or signed decimal digits.
 * The running value is checked after each digit, so it cannot overflow its 64 bits, and the first
 * character that does not fit gives defaultValue.
 */
#include "settings/IntegerRule.h"

#include "files/ByteText.h"

#include <limits>

qint32 integerOrDefault(const QByteArray &text, qint32 defaultValue)
{
    QByteArray s = text;
    // Only a prefix at the very start counts, and "0x" alone stays a decimal "0" followed by junk.
    if (s.size() > 2 && s.at(0) == '0' && (s.at(1) == 'x' || s.at(1) == 'X'))
        s.replace(0, 2, "$");

    // Spaces are skipped after the prefix is rewritten, so " $10" gives 16 while " 0x10" stops at
    // the "x" and gives defaultValue.
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == ' ')
        ++i;
    if (i == s.size())
        return defaultValue;

    if (s.at(i) == '$') {
        ++i;
        if (i == s.size())
            return defaultValue;
        quint64 value = 0;
        for (; i < s.size(); ++i) {
            const int d = hexDigit(s.at(i));
            if (d < 0)
                return defaultValue;
            value = value * 16 + quint64(d);
            if (value > std::numeric_limits<quint32>::max())
                return defaultValue;
        }
        return qint32(quint32(value));
    }

    bool negative = false;
    if (s.at(i) == '+' || s.at(i) == '-') {
        negative = s.at(i) == '-';
        ++i;
    }
    if (i == s.size())
        return defaultValue;
    // Magnitude up to 2^31, which only a negative value may reach.
    const quint64 limit = quint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; i < s.size(); ++i) {
        const char c = s.at(i);
        if (c < '0' || c > '9')
            return defaultValue;
        value = value * 10 + quint64(c - '0');
        if (value > limit)
            return defaultValue;
    }
    // Negated in 64 bits, because the magnitude 2147483648, allowed for a negative value, does not
    // fit a qint32.
    return negative ? qint32(-qint64(value)) : qint32(value);
}
