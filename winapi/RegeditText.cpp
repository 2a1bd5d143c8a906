#include "winapi/RegeditText.h"

#include "files/ByteText.h"
#include "platform/Registry.h"

#include <QList>

// Helpers without a declaration in the header are this file's own.
namespace Regedit {

// What a physical line holds: without the CR of a CR LF end and the blanks at its edges.
QByteArray contentOf(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return trimmedBlanks(line);
}

// A line with nothing but blanks, also when it ended with CR LF.
bool isBlankLine(const QByteArray &raw)
{
    return contentOf(raw).isEmpty();
}

// A quoted REGEDIT4 string starting at pos, with its \\ and \" escapes undone; pos ends after the
// closing quote. Any other escape makes the text one the store does not understand.
std::optional<QByteArray> parseQuoted(const QByteArray &text, qsizetype &pos)
{
    if (pos >= text.size() || text.at(pos) != '"')
        return std::nullopt;
    QByteArray result;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            pos = i + 1;
            return result;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text.at(i + 1) != '\\' && text.at(i + 1) != '"'))
                return std::nullopt;
            result += text.at(++i);
            continue;
        }
        result += c;
    }
    return std::nullopt;
}

QByteArray quoted(const QByteArray &text)
{
    QByteArray result = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    result += '"';
    return result;
}

// "01,ab,..." with the continuation breaks already removed; an empty list is empty data.
std::optional<QByteArray> parseHexBytes(const QByteArray &text)
{
    QByteArray data;
    const QByteArray list = trimmedBlanks(text);
    if (list.isEmpty())
        return data;
    for (const QByteArray &item : list.split(',')) {
        const QByteArray byte = trimmedBlanks(item);
        const auto value = byte.size() <= 2 ? hexValue(byte) : std::nullopt;
        if (!value)
            return std::nullopt;
        data += char(*value);
    }
    return data;
}

std::optional<ValueLine> splitValueLine(const QByteArray &line)
{
    ValueLine value;
    qsizetype pos = 0;
    if (line.startsWith('@')) {
        pos = 1;
    } else {
        const auto name = parseQuoted(line, pos);
        if (!name)
            return std::nullopt;
        value.name = *name;
    }
    while (pos < line.size() && isBlank(line.at(pos)))
        ++pos;
    if (pos >= line.size() || line.at(pos) != '=')
        return std::nullopt;
    value.data = trimmedBlanks(line.mid(pos + 1));
    return value;
}

// One value line, continuation breaks removed.
std::optional<ParsedValue> parseValue(const QByteArray &line)
{
    const std::optional<ValueLine> split = splitValueLine(line);
    if (!split)
        return std::nullopt;
    ParsedValue value;
    value.name = split->name;
    const QByteArray &data = split->data;

    if (data.startsWith('"')) {
        qsizetype end = 0;
        const auto text = parseQuoted(data, end);
        if (!text || end != data.size())
            return std::nullopt;
        value.type = Registry::RegSz;
        value.data = *text + '\0';
        return value;
    }
    if (data.startsWith("dword:")) {
        const auto number = hexValue(QByteArrayView(data).sliced(6));
        if (!number)
            return std::nullopt;
        value.type = Registry::RegDword;
        for (int i = 0; i < 4; ++i)
            value.data += char((*number >> (8 * i)) & 0xff);
        return value;
    }
    if (data.startsWith("hex:")) {
        value.type = Registry::RegBinary;
        const auto bytes = parseHexBytes(data.mid(4));
        if (!bytes)
            return std::nullopt;
        value.data = *bytes;
        return value;
    }
    if (data.startsWith("hex(")) {
        const qsizetype close = data.indexOf("):");
        if (close < 5 || close > 12)
            return std::nullopt;
        const auto type = hexValue(QByteArrayView(data).sliced(4, close - 4));
        const auto bytes = parseHexBytes(data.mid(close + 2));
        if (!type || !bytes)
            return std::nullopt;
        value.type = *type;
        value.data = *bytes;
        return value;
    }
    return std::nullopt; // deletions ("=-") and anything else stay as they are
}

// Whether a line's last physical line ends with "\", so that the line after it could be taken as
// its continuation.
bool mayContinue(const QByteArray &raw)
{
    return contentOf(raw.mid(raw.lastIndexOf('\n') + 1)).endsWith('\\');
}

// A name that a store line cannot hold: REGEDIT4 has no escape for a line break, and a NUL
// ends the name the registry functions receive.
bool unrepresentable(const QByteArray &name)
{
    return name.contains('\n') || name.contains('\r') || name.contains('\0');
}

QByteArray hexList(const QByteArray &prefix, const QByteArray &data, const QByteArray &lineEnd)
{
    // Wrapped as regedit wraps long lists, so the file stays readable.
    QByteArray line = prefix;
    QByteArray result;
    for (qsizetype i = 0; i < data.size(); ++i) {
        line += QByteArray::number(quint8(data.at(i)), 16).rightJustified(2, '0');
        if (i + 1 < data.size()) {
            line += ',';
            if (line.size() > 76) {
                result += line + '\\' + lineEnd;
                line = "  ";
            }
        }
    }
    return result + line;
}

QByteArray formatValue(const QByteArray &name, quint32 type, const QByteArray &data,
                       const QByteArray &lineEnd)
{
    QByteArray line = name.isEmpty() ? QByteArray("@") : quoted(name);
    line += '=';
    if (type == Registry::RegSz && data.endsWith('\0') && data.indexOf('\0') == data.size() - 1) {
        const QByteArray text = data.left(data.size() - 1);
        // A line break cannot stand in a quoted string.
        if (!text.contains('\n') && !text.contains('\r'))
            return line + quoted(text);
    }
    if (type == Registry::RegDword && data.size() == 4) {
        quint32 number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | quint8(data.at(i));
        return line + "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
    }
    if (type == Registry::RegBinary)
        return hexList(line + "hex:", data, lineEnd);
    return hexList(line + "hex(" + QByteArray::number(type, 16) + "):", data, lineEnd);
}

} // namespace Regedit
