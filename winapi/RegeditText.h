#pragma once

#include <QByteArray>

#include <optional>

// The REGEDIT4 text format of the registry store, line by line: reading a value line, writing
// one, and the rules for blank and continued lines. The store itself (keys, handles, saving)
// is FileRegistry's.
namespace Regedit {

// What a physical line holds: without the CR of a CR LF end and the blanks at its edges.
QByteArray contentOf(QByteArray line);

// A line with nothing but blanks, also when it ended with CR LF.
bool isBlankLine(const QByteArray &raw);

// A value line ("name"=... or @=...) cut at its "=": the value's name (empty for @) and the
// data after the "=", trimmed. The name is parsed first: an "=" inside it is no separator.
struct ValueLine
{
    QByteArray name;
    QByteArray data;
};
std::optional<ValueLine> splitValueLine(const QByteArray &line);

struct ParsedValue
{
    QByteArray name;
    quint32 type;
    QByteArray data;
};
// One value line, continuation breaks removed; nothing for a line the store does not
// understand (a deletion, an unknown escape, ...).
std::optional<ParsedValue> parseValue(const QByteArray &line);

// Whether a line's last physical line ends with "\", so that the line after it could be taken
// as its continuation.
bool mayContinue(const QByteArray &raw);

// A name that a store line cannot hold: REGEDIT4 has no escape for a line break, and a NUL
// ends the name the registry functions receive.
bool unrepresentable(const QByteArray &name);

// The value line of name, type and data, its long hex lists wrapped with lineEnd.
QByteArray formatValue(const QByteArray &name, quint32 type, const QByteArray &data,
                       const QByteArray &lineEnd);

} // namespace Regedit
