#pragma once

#include <QByteArray>

// Small rules for 8-bit text that the settings file, the registry store and the integer rule
// share.

// A blank in the sense of INI and REGEDIT4 text: space or tab.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text without the blanks at either end.
inline QByteArray trimmedBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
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
