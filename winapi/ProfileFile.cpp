#include "winapi/ProfileFile.h"

#include "files/ByteText.h"
#include "platform/ProfileFunction.h"
#include "winapi/StartupFile.h"

#include <QStringDecoder>

namespace {

// The function's blanks: space and tab, and the DOS end-of-file byte that editors leave behind.
bool isProfileBlank(char c)
{
    return isBlank(c) || c == '\x1a';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isProfileBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isProfileBlank(text.back()))
        text.chop(1);
    return text;
}

// A name or value ends at a NUL, then loses its blanks.
QByteArray fieldOf(QByteArrayView text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return trimmed(text).toByteArray();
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

// The file's text as 8-bit bytes: UTF-16LE text (with its mark) becomes UTF-8.
QByteArray eightBitText(QByteArray text)
{
    if (text.startsWith("\xFF\xFE")) {
        QStringDecoder fromUtf16(QStringConverter::Utf16LE); // drops the mark
        return QString(fromUtf16(text)).toUtf8();
    }
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return text;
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

// The names of a list that the function wrote, each ended by a NUL, up to the empty name that
// ends it.
QList<QByteArray> namesOfList(const QByteArray &list)
{
    QList<QByteArray> names;
    qsizetype pos = 0;
    while (pos < list.size()) {
        const qsizetype nul = list.indexOf('\0', pos);
        if (nul == pos)
            break;
        names.append(list.mid(pos, nul < 0 ? -1 : nul - pos));
        if (nul < 0)
            break;
        pos = nul + 1;
    }
    return names;
}

} // namespace

const ProfileFile::Section *ProfileFile::section(const QByteArray &name) const
{
    if (!m_sections) {
        m_sections.emplace();
        const StartupFile file = StartupFile::read(m_fs, m_path);
        // Anything but a readable file gives the defaults, as a missing one does.
        const QByteArray text =
            file.outcome == StartupFile::Read ? eightBitText(file.text) : QByteArray();

        Section *current = nullptr; // null outside a section that counts
        TextLines lines(text, TextLines::AnyEnd);
        for (QByteArrayView raw; lines.next(raw);) {
            const QByteArrayView line = trimmed(raw);

            if (line.isEmpty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                const qsizetype close = line.lastIndexOf(']');
                if (close > 0) {
                    const QByteArray key = fieldOf(line.sliced(1, close - 1)).toLower();
                    // Only the first section of a name is read.
                    current = m_sections->contains(key) ? nullptr : &(*m_sections)[key];
                    continue;
                }
                // Without "]" the line is no header; it may still be a key.
            }
            if (!current)
                continue;
            const qsizetype equals = line.indexOf('=');
            if (equals < 0)
                continue; // no key
            const QByteArray keyName = fieldOf(line.first(equals));
            current->names.append(keyName);
            const QByteArray lower = keyName.toLower();
            if (!current->values.contains(lower))
                current->values.insert(lower, withoutQuotes(fieldOf(line.sliced(equals + 1))));
        }
    }
    const auto it = m_sections->constFind(name.toLower());
    return it == m_sections->constEnd() ? nullptr : &*it;
}

QByteArray ProfileFile::value(const QByteArray &section, const QByteArray &key,
                              const QByteArray &defaultValue, int bufferSize) const
{
    if (std::optional<QByteArray> text = systemProfileString(m_path, section.constData(),
                                                             key.constData(), defaultValue,
                                                             bufferSize)) {
        const qsizetype nul = text->indexOf('\0');
        if (nul >= 0)
            text->truncate(nul);
        return *text;
    }
    if (const Section *found = this->section(section)) {
        const auto it = found->values.constFind(key.toLower());
        if (it != found->values.constEnd())
            return asBuffered(*it, bufferSize);
    }
    // The function strips the default's trailing blanks.
    QByteArray fallback = defaultValue;
    while (!fallback.isEmpty() && isBlank(fallback.back()))
        fallback.chop(1);
    return asBuffered(fallback, bufferSize);
}

QList<QByteArray> ProfileFile::keyNames(const QByteArray &section, int bufferSize) const
{
    if (const std::optional<QByteArray> list =
            systemProfileString(m_path, section.constData(), nullptr, {}, bufferSize))
        return namesOfList(*list);
    const Section *found = this->section(section);
    if (!found || bufferSize < 2)
        return {};

    QByteArray buffer;
    for (const QByteArray &name : found->names) {
        buffer += name;
        buffer += '\0';
        if (buffer.size() >= bufferSize)
            break; // the rest cannot fit anyway
    }
    // The list and its closing NUL must fit; otherwise the function keeps bufferSize - 2 bytes and
    // ends them with two NULs.
    if (buffer.size() + 1 > bufferSize) {
        buffer.truncate(bufferSize - 2);
        buffer += '\0';
    }
    buffer += '\0';
    return namesOfList(buffer);
}
