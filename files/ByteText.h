#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Small rules for 8-bit text that the settings file, the registry store, the integer rule and
// the grid's cell kinds share.

// A blank in the sense of INI and REGEDIT4 text: space or tab.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text without the blanks at either end.
inline QByteArrayView trimmedBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

inline QByteArray trimmedBlanks(const QByteArray &text)
{
    return trimmedBlanks(QByteArrayView(text)).toByteArray();
}

// The value of a hexadecimal digit in either case, or -1.
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of one to eight hexadecimal digits and nothing else, or nothing.
inline std::optional<quint32> hexValue(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + quint32(d);
    }
    return value;
}
