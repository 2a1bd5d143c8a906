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

// The lines of a text one after another, each without its end, for the INI-like formats: the
// settings file, the registry store and the desktop's entry files. With AnyEnd a line ends at LF,
// CR LF or CR; with LfEnd only at LF, and a CR before it stays in the line (the registry store
// writes its lines back as they were read). Text after the last end is a line of its own; an end
// at the very end adds no empty line.
class TextLines
{
public:
    enum Ends { AnyEnd, LfEnd };

    TextLines(QByteArrayView text, Ends ends) : m_text(text), m_ends(ends) {}

    // The next line, or false at the end of the text.
    bool next(QByteArrayView &line)
    {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_pos;
        while (end < m_text.size() && m_text[end] != '\n' &&
               (m_ends == LfEnd || m_text[end] != '\r'))
            ++end;
        line = m_text.sliced(m_pos, end - m_pos);
        m_pos = end + 1;
        if (m_ends == AnyEnd && end + 1 < m_text.size() && m_text[end] == '\r' &&
            m_text[end + 1] == '\n')
            ++m_pos;
        return true;
    }

private:
    QByteArrayView m_text;
    Ends m_ends;
    qsizetype m_pos = 0;
};
