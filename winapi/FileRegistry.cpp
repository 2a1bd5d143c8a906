#include "winapi/FileRegistry.h"

#include "files/ByteText.h"
#include "files/TextFileWriter.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "winapi/RegeditText.h"
#include "winapi/StartupFile.h"

#include <QFile>

namespace {

using namespace Regedit;

const QByteArray HeaderLine = "REGEDIT4";
const QByteArray ClassesRootName = "HKEY_CLASSES_ROOT";
const QByteArray CurrentUserName = "HKEY_CURRENT_USER";
// The shell's command for web addresses and its parents, lower case.
const QByteArray HttpCommandPath = "hkey_classes_root\\http\\shell\\open\\command";

} // namespace

bool FileRegistry::Line::isBlank() const
{
    return kind == Verbatim && isBlankLine(raw);
}

FileRegistry::FileRegistry(QByteArray storePath, FileSystem &fs,
                           std::function<bool()> hasHttpHandler)
    : m_storePath(std::move(storePath)), m_fs(fs), m_hasHttpHandler(std::move(hasHttpHandler))
{
    if (!m_hasHttpHandler)
        m_hasHttpHandler = [&fs] { return desktopHasHttpHandler(fs); };
    load();
}

FileRegistry::FileRegistry(const QString &storePath, FileSystem &fs,
                           std::function<bool()> hasHttpHandler)
    : FileRegistry(QFile::encodeName(storePath), fs, std::move(hasHttpHandler))
{}

void FileRegistry::load()
{
    // A store that is missing, also behind a link to nowhere, is made by the first save.
    const StartupFile file = StartupFile::read(m_fs, m_storePath);
    if (file.outcome == StartupFile::Missing)
        return;
    if (file.outcome == StartupFile::Refused) {
        m_unreadable = true;
        m_unreadableError = file.systemError;
        return;
    }
    const QByteArray &text = file.text;

    // An empty store is one empty line, which is kept as it stands.
    QList<QByteArray> physical;
    TextLines lines(text, TextLines::LfEnd);
    for (QByteArrayView line; lines.next(line);)
        physical.append(line.toByteArray());
    if (text.isEmpty())
        physical.append(QByteArray());
    // Lines the store writes end as the file's first line ends.
    if (!physical.isEmpty() && physical.first().endsWith('\r') &&
        (physical.size() > 1 || text.endsWith('\n')))
        m_lineEnd = "\r\n";

    bool headerSeen = false;
    QByteArray currentKey; // empty outside a key whose values count
    for (qsizetype i = 0; i < physical.size(); ++i) {
        QByteArray raw = physical.at(i);
        const QByteArray line = contentOf(raw);

        if (!headerSeen && !line.isEmpty()) {
            headerSeen = true;
            if (line == HeaderLine)
                continue;
        }

        Line entry;
        entry.raw = raw;
        if (line.startsWith('[') && line.endsWith(']')) {
            // A key's name may end in blanks: only those before the root's name go.
            QByteArray path = line.mid(1, line.size() - 2);
            while (!path.isEmpty() && isBlank(path.front()))
                path.remove(0, 1);
            if (path.isEmpty() || path.startsWith('-')) {
                currentKey.clear();
            } else {
                entry.kind = Line::KeyHeader;
                entry.path = path;
                currentKey = path;
            }
        } else if (!currentKey.isEmpty() && (line.startsWith('"') || line.startsWith('@'))) {
            // A hex list, the one kind of data that may go on over lines that end with "\"; a
            // blank line ends it.
            QByteArray joined = line;
            const std::optional<ValueLine> split = splitValueLine(line);
            if (split && split->data.startsWith("hex")) {
                while (joined.endsWith('\\') && i + 1 < physical.size() &&
                       !isBlankLine(physical.at(i + 1))) {
                    joined.chop(1);
                    const QByteArray &next = physical.at(++i);
                    entry.raw += '\n' + next;
                    joined += contentOf(next);
                }
            }
            if (const auto value = parseValue(joined)) {
                entry.kind = Line::Value;
                entry.path = currentKey;
                entry.name = value->name;
                entry.type = value->type;
                entry.data = value->data;
            }
        }
        m_lines.append(entry);
    }
}

bool FileRegistry::save()
{
    if (m_unreadable) {
        m_lastError = m_unreadableError;
        return false;
    }
    // The folder of the store's own name; a link's target folder must exist already, as a
    // list's must.
    if (const int rc = m_fs.makeFolders(folderOf(m_storePath)); rc != 0) {
        m_lastError = -rc;
        return false;
    }

    QByteArray text = HeaderLine + m_lineEnd;
    for (const Line &line : std::as_const(m_lines)) {
        if (line.kind == Line::Value && line.changed)
            text += formatValue(line.name, line.type, line.data, m_lineEnd) + m_lineEnd;
        else
            text += line.raw + '\n'; // a line read keeps its CR
    }

    try {
        TextFileWriter file(m_storePath, m_fs);
        file.write(text);
        file.commit();
        return true;
    } catch (const EInOutError &e) {
        m_lastError = e.ErrorCode();
        return false;
    }
}

std::optional<QByteArray> FileRegistry::pathOf(Key key) const
{
    if (key == HkeyClassesRoot)
        return ClassesRootName;
    if (key == HkeyCurrentUser)
        return CurrentUserName;
    const auto it = m_handles.constFind(key);
    if (it == m_handles.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QByteArray> FileRegistry::childPath(Key parent, const QByteArray &subKey) const
{
    const auto parentPath = pathOf(parent);
    if (!parentPath)
        return std::nullopt;
    if (subKey.isEmpty())
        return parentPath;
    for (const QByteArray &part : subKey.split('\\')) {
        if (part.isEmpty())
            return std::nullopt;
    }
    return *parentPath + '\\' + subKey;
}

bool FileRegistry::keyExists(const QByteArray &path) const
{
    const QByteArray lower = path.toLower();
    if (lower == ClassesRootName.toLower() || lower == CurrentUserName.toLower())
        return true;
    const QByteArray below = lower + '\\';
    for (const Line &line : m_lines) {
        if (line.kind != Line::KeyHeader)
            continue;
        const QByteArray header = line.path.toLower();
        if (header == lower || header.startsWith(below))
            return true;
    }
    if ((HttpCommandPath == lower || HttpCommandPath.startsWith(below)) && m_hasHttpHandler)
        return m_hasHttpHandler();
    return false;
}

qsizetype FileRegistry::findValue(const QByteArray &path, const QByteArray &name) const
{
    // A later line for the same value overrides an earlier one, as an import would apply them.
    const QByteArray lowerPath = path.toLower();
    const QByteArray lowerName = name.toLower();
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Line::Value && line.path.toLower() == lowerPath &&
            line.name.toLower() == lowerName)
            return i;
    }
    return -1;
}

Registry::Key FileRegistry::addHandle(const QByteArray &path)
{
    const Key key = m_nextHandle++;
    m_handles.insert(key, path);
    return key;
}

// A new section for the key at the end of the store, after a blank line.
void FileRegistry::appendKeyHeader(const QByteArray &path)
{
    // A blank line never continues another, nor is it taken as a continuation.
    if (!m_lines.isEmpty() && !m_lines.last().isBlank())
        m_lines.append(madeLine({}));
    Line header = madeLine('[' + path + ']');
    header.kind = Line::KeyHeader;
    header.path = path;
    m_lines.append(header);
}

// A line the store adds, ending as the file's lines end.
FileRegistry::Line FileRegistry::madeLine(const QByteArray &text) const
{
    Line line;
    line.raw = text + m_lineEnd.chopped(1);
    return line;
}

std::optional<Registry::Key> FileRegistry::createKey(Key parent, const QByteArray &subKey)
{
    m_lastError = 0;
    const auto path = childPath(parent, subKey);
    if (!path || unrepresentable(subKey))
        return std::nullopt;
    if (!keyExists(*path)) {
        const QList<Line> before = m_lines;
        appendKeyHeader(*path);
        if (!save()) {
            m_lines = before;
            return std::nullopt;
        }
    }
    return addHandle(*path);
}

std::optional<Registry::Key> FileRegistry::openKey(Key parent, const QByteArray &subKey,
                                                   Access access)
{
    Q_UNUSED(access)
    const auto path = childPath(parent, subKey);
    if (!path || !keyExists(*path))
        return std::nullopt;
    return addHandle(*path);
}

// The line of value name under an open key, or null.
const FileRegistry::Line *FileRegistry::valueLine(Key key, const QByteArray &name) const
{
    const auto path = pathOf(key);
    if (!path)
        return nullptr;
    const qsizetype index = findValue(*path, name);
    return index < 0 ? nullptr : &m_lines.at(index);
}

std::optional<Registry::ValueInfo> FileRegistry::queryValueInfo(Key key, const QByteArray &name)
{
    const Line *line = valueLine(key, name);
    if (!line)
        return std::nullopt;
    return ValueInfo{line->type, quint32(line->data.size())};
}

std::optional<QByteArray> FileRegistry::queryValueData(Key key, const QByteArray &name)
{
    const Line *line = valueLine(key, name);
    if (!line)
        return std::nullopt;
    return line->data;
}

bool FileRegistry::setStringValue(Key key, const QByteArray &name, const QByteArray &text)
{
    // The data is a C string: it ends at the first NUL.
    QByteArray data = text;
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    return setValue(key, name, RegSz, data + '\0');
}

bool FileRegistry::setValue(Key key, const QByteArray &name, quint32 type, const QByteArray &data)
{
    m_lastError = 0;
    const auto path = pathOf(key);
    if (!path || unrepresentable(name))
        return false;

    const QList<Line> before = m_lines;
    const qsizetype index = findValue(*path, name);
    if (index >= 0) {
        Line &line = m_lines[index];
        line.type = type;
        line.data = data;
        line.changed = true;
    } else {
        Line value;
        value.kind = Line::Value;
        value.path = *path;
        value.name = name;
        value.type = type;
        value.data = data;
        value.changed = true;

        // After the last line of the key's last section that is not blank.
        const QByteArray lowerPath = path->toLower();
        qsizetype header = -1;
        for (qsizetype i = m_lines.size() - 1; i >= 0 && header < 0; --i) {
            if (m_lines.at(i).kind == Line::KeyHeader && m_lines.at(i).path.toLower() == lowerPath)
                header = i;
        }
        if (header < 0) {
            appendKeyHeader(*path);
            m_lines.append(value);
        } else {
            qsizetype insertAt = header + 1;
            for (qsizetype i = header + 1;
                 i < m_lines.size() && m_lines.at(i).kind != Line::KeyHeader; ++i) {
                if (!m_lines.at(i).isBlank())
                    insertAt = i + 1;
            }
            // Never where a line before could take it as its continuation.
            const Line &previous = m_lines.at(insertAt - 1);
            if (!(previous.kind == Line::Value && previous.changed) && mayContinue(previous.raw))
                m_lines.insert(insertAt++, madeLine({}));
            m_lines.insert(insertAt, value);
        }
    }
    if (!save()) {
        m_lines = before;
        return false;
    }
    return true;
}

void FileRegistry::closeKey(Key key)
{
    m_handles.remove(key);
}

std::unique_ptr<Registry> systemRegistry(FileSystem &fs)
{
    if (std::unique_ptr<Registry> native = nativeRegistry())
        return native;
    return std::make_unique<FileRegistry>(FileRegistry::defaultStorePath(), fs);
}
