/*
 * Writes and reads lists in md5sum's format. Writing goes from md5sumLine() through markedLine()
 * to escapedName(); Md5sumLineReader::parse() goes the other way and reports a malformed line as a
 * row with formed false. readMd5sumList() holds the whole text, Md5sumListReader a block and a
 * line; both give the lines to one parser in the list's order, because the parser remembers which
 * form the earlier lines had.
 */
#include "check/Md5sumList.h"

#include "files/ByteText.h"
#include "files/TextFileReader.h"
#include "platform/FileSystem.h"
#include "platform/MemoryBound.h"
#include "files/WholeFile.h"

#include <cerrno>
#include <cstring>

namespace {

// Undoes escapedName() in one pass, so that an escaped backslash before an "n" stays a backslash
// and an "n" and does not become a newline. name changes only on success: an unknown escape, or a
// lone backslash at the end, gives false.
bool unescape(QByteArray &name)
{
    QByteArray plain;
    plain.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) != '\\') {
            plain += name.at(i);
            continue;
        }
        if (++i == name.size())
            return false;
        if (name.at(i) == '\\')
            plain += '\\';
        else if (name.at(i) == 'n')
            plain += '\n';
        else if (name.at(i) == 'r')
            plain += '\r';
        else
            return false;
    }
    name = plain;
    return true;
}

} // namespace


bool needsEscaping(const QByteArray &name)
{
    return name.contains('\n') || name.contains('\r') || name.contains('\\');
}

QByteArray escapedName(const QByteArray &name)
{
    QByteArray escaped;
    escaped.reserve(name.size() + 8);
    for (char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

QByteArray markedLine(QByteArrayView head, const QByteArray &name, bool escape)
{
    QByteArray line;
    line.reserve(head.size() + name.size() + 8);
    if (escape)
        line += '\\';
    line += head;
    line += escape ? escapedName(name) : name;
    return line;
}

QByteArray md5sumLine(const TMD5Digest &digest, const QByteArray &name, bool tag, bool zero,
                      PathStyle style)
{
    // The separators are turned before the escape is decided; otherwise every Windows path with a
    // folder would make an escaped line.
    QByteArray written = name;
    if (style == PathStyle::Windows)
        written.replace('\\', '/');
    const char end = zero ? '\0' : '\n';
    // With zero the line ends in NUL, so a newline in the name cannot be mistaken for the line's
    // end.
    const bool escape = !zero && needsEscaping(written);
    if (tag)
        return markedLine("MD5 (", written, escape) + ") = " + lowerHex(digest) + end;
    return markedLine(lowerHex(digest) + "  ", written, escape) + end;
}

namespace {

bool isLineBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Exactly 32 hexadecimal digits, in either case.
bool readDigest(QByteArrayView hex, TMD5Digest &digest)
{
    if (hex.size() != qsizetype(2 * digest.size()))
        return false;
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = hexDigit(hex.at(qsizetype(2 * i)));
        const int low = hexDigit(hex.at(qsizetype(2 * i + 1)));
        if (high < 0 || low < 0)
            return false;
        // Two digits make a byte: "a3" is 10 << 4 | 3, or 163. A bad digit further on leaves the
        // earlier bytes written, so digest counts only when true is returned.
        digest[i] = quint8(high << 4 | low);
    }
    return true;
}

// "NAME) = HEX" after "MD5 (": the name ends at the last ")".
bool readBsdLine(QByteArrayView rest, bool escaped, Md5sumRow &row)
{
    const qsizetype close = rest.lastIndexOf(')');
    if (close < 0)
        return false;
    row.name = rest.first(close).toByteArray();
    if (escaped && !unescape(row.name))
        return false;
    qsizetype at = close + 1;
    while (at < rest.size() && isLineBlank(rest.at(at)))
        ++at;
    if (at == rest.size() || rest.at(at) != '=')
        return false;
    ++at;
    while (at < rest.size() && isLineBlank(rest.at(at)))
        ++at;
    return readDigest(rest.sliced(at), row.digest);
}

} // namespace

std::optional<Md5sumRow> Md5sumLineReader::parse(QByteArray line)
{
    // As md5sum -c: a "#" only in the first column makes a comment.
    if (line.startsWith('#'))
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;

    Md5sumRow row;
    const QByteArrayView text(line);
    qsizetype at = 0;
    // A line of blanks alone runs to its end here and becomes a row that is not formed, unlike an
    // empty line.
    while (at < text.size() && isLineBlank(text.at(at)))
        ++at;
    const bool escaped = at < text.size() && text.at(at) == '\\';
    if (escaped)
        ++at;

    if (text.sliced(at).startsWith("MD5")) {
        at += 3;
        if (at < text.size() && text.at(at) == ' ')
            ++at;
        if (at < text.size() && text.at(at) == '(')
            row.formed = readBsdLine(text.sliced(at + 1), escaped, row);
        return row;
    }

    constexpr qsizetype HexLength = 32;
    // The digest, a blank and at least one byte of the name.
    if (text.size() - at < HexLength + 2)
        return row;
    if (!readDigest(text.sliced(at, HexLength), row.digest))
        return row;
    at += HexLength;
    if (!isLineBlank(text.at(at)))
        return row;
    ++at;
    // at is now past the first blank. A single byte left can only be the name; with more, a blank
    // or "*" here is the mode character, unless an earlier line had none. After such a line, a
    // digest, two blanks and "a" give the name " a".
    if (text.size() - at == 1 || (text.at(at) != ' ' && text.at(at) != '*')) {
        // A digest, one blank and the name.
        if (m_bareNames == 0)
            return row;
        m_bareNames = 1;
    } else if (m_bareNames != 1) {
        m_bareNames = 0;
        ++at; // the mode character: text or binary, the same here
    }
    row.name = text.sliced(at).toByteArray();
    if (escaped && !unescape(row.name))
        return row;
    row.formed = true;
    return row;
}

std::vector<Md5sumRow> readMd5sumList(const QByteArray &path, FileSystem &fs, qint64 mostBytes)
{
    const int fd = openTextForReading(path, fs, true);
    QByteArray text;
    // One byte beyond the bound tells a list that passes it.
    const qint64 n = mostBytes < 0 ? readWholeFile(fs, fd, text)
                                   : readWholeFile(fs, fd, text, mostBytes + 1);
    // Closed before either throw below, so that a failed or too long list leaves no descriptor
    // open.
    fs.close(fd);
    if (n < 0)
        throwInOutError(int(-n), path, fs);
    if (mostBytes >= 0 && n > mostBytes)
        throw ListTooLarge(path, mostBytes);

    std::vector<Md5sumRow> rows;
    Md5sumLineReader reader;
    qsizetype start = 0;
    // number also counts the lines that give no row. A final LF starts no further line, and a last
    // line without LF is still read.
    for (qsizetype number = 1; start < text.size(); ++number) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (auto row = reader.parse(text.mid(start, end - start))) {
            row->lineNumber = number;
            rows.push_back(std::move(*row));
        }
        start = end + 1;
    }
    return rows;
}

Md5sumListReader::Md5sumListReader(const QByteArray &path, FileSystem &fs, qint64 longestLine)
    : m_fs(fs), m_path(path), m_longest(longestLine),
      m_block(TextFileReader::BlockSize, Qt::Uninitialized)
{
    // Should this throw, the destructor does not run, so it closes only a descriptor that was
    // opened.
    m_fd = openTextForReading(path, fs, true);
}

Md5sumListReader::~Md5sumListReader()
{
    m_fs.close(m_fd);
}

// The bytes up to the next LF, or to the end of the text; false when no byte is left.
bool Md5sumListReader::nextLine(QByteArray &line)
{
    line.clear();
    for (;;) {
        if (m_pos == m_len) {
            // The end is remembered, so a later call does not read again. Text after the last LF
            // still counts as a line.
            if (m_ended)
                return !line.isEmpty();
            qint64 n;
            do
                n = m_fs.read(m_fd, m_block.data(), m_block.size());
            while (n == -EINTR);
            if (n < 0)
                throwInOutError(int(-n), m_path, m_fs);
            m_pos = 0;
            m_len = qsizetype(n);
            if (n == 0) {
                m_ended = true;
                return !line.isEmpty();
            }
        }
        const char *start = m_block.constData() + m_pos;
        const auto *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(m_len - m_pos)));
        const qsizetype take = lf ? qsizetype(lf - start) : m_len - m_pos;
        // Tested before the append, so line never grows past the bound, even when it spans several
        // blocks. The LF is not counted.
        if (m_longest >= 0 && line.size() + take > m_longest)
            throw ListTooLarge(m_path, m_longest);
        line.append(start, take);
        m_pos += take;
        if (lf) {
            ++m_pos;
            return true;
        }
    }
}

std::optional<Md5sumRow> Md5sumListReader::next()
{
    QByteArray line;
    while (nextLine(line)) {
        ++m_lineNumber;
        if (auto row = m_parser.parse(line)) {
            row->lineNumber = m_lineNumber;
            return row;
        }
    }
    return std::nullopt;
}

