#include "winapi/ProfileFile.h"

#include "files/ByteText.h"

#include <QFile>

#include <optional>

namespace {

struct Entry
{
    QByteArray name;
    std::optional<QByteArray> value; // none for a line without "="
};

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray withoutQuotes(const QByteArray &value)
{
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// The entries of the first section called name; nullopt when the file or the section is missing.
std::optional<QList<Entry>> readSection(const QByteArray &path, const QByteArray &name)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.readAll();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);

    std::optional<QList<Entry>> section;
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        const QByteArray line = trimmedBlanks(text.mid(pos, end - pos));
        pos = end + 1;
        if (end + 1 < text.size() && text.at(end) == '\r' && text.at(end + 1) == '\n')
            ++pos;

        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            if (section)
                break; // the first section of the name is the only one read
            qsizetype close = line.indexOf(']');
            if (close < 0)
                close = line.size();
            inSection = sameName(trimmedBlanks(line.mid(1, close - 1)), name);
            if (inSection)
                section.emplace();
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            section->append({line, std::nullopt});
        else
            section->append({trimmedBlanks(line.left(equals)),
                             withoutQuotes(trimmedBlanks(line.mid(equals + 1)))});
    }
    return section;
}

// What a C string in a buffer of bufferSize bytes keeps of text.
QByteArray asBuffered(QByteArray text, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    if (text.size() > bufferSize - 1)
        text.truncate(bufferSize - 1);
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

QByteArray ProfileFile::value(const QByteArray &section, const QByteArray &key,
                              const QByteArray &defaultValue, int bufferSize) const
{
    if (const auto entries = readSection(m_path, section)) {
        for (const Entry &entry : *entries) {
            if (!sameName(entry.name, key))
                continue;
            if (entry.value)
                return asBuffered(*entry.value, bufferSize);
            break;
        }
    }
    // The function strips the default's trailing blanks.
    QByteArray fallback = defaultValue;
    while (!fallback.isEmpty() && isBlank(fallback.back()))
        fallback.chop(1);
    return asBuffered(fallback, bufferSize);
}

QList<QByteArray> ProfileFile::keyNames(const QByteArray &section, int bufferSize) const
{
    QList<QByteArray> names;
    const auto entries = readSection(m_path, section);
    if (!entries || bufferSize < 2)
        return names;

    QByteArray buffer;
    for (const Entry &entry : *entries) {
        buffer += entry.name;
        buffer += '\0';
    }
    // The list and its closing NUL must fit; otherwise the function keeps bufferSize - 2 bytes and
    // ends them with two NULs.
    if (buffer.size() + 1 > bufferSize) {
        buffer.truncate(bufferSize - 2);
        buffer += '\0';
    }
    buffer += '\0';

    qsizetype pos = 0;
    while (pos < buffer.size()) {
        const qsizetype nul = buffer.indexOf('\0', pos);
        if (nul == pos)
            break; // the empty name that ends the list
        names.append(buffer.mid(pos, nul - pos));
        pos = nul + 1;
    }
    return names;
}
