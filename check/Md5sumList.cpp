#include "check/Md5sumList.h"

#include "files/ByteText.h"
#include "files/FileSystem.h"
#include "files/TextFile.h"
#include "files/WholeFile.h"

namespace {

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

QByteArray nameLine(const QByteArray &head, const QByteArray &name)
{
    const bool escaped = needsEscaping(name);
    QByteArray line;
    line.reserve(head.size() + name.size() + 8);
    if (escaped)
        line += '\\';
    line += head;
    line += escaped ? escapedName(name) : name;
    return line;
}

QByteArray md5sumLine(const TMD5Digest &digest, const QByteArray &name)
{
    return nameLine(lowerHex(digest) + "  ", name) + '\n';
}

std::optional<Md5sumRow> parseMd5sumLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || line.startsWith('#'))
        return std::nullopt;

    Md5sumRow row;
    qsizetype at = 0;
    const bool escaped = line.startsWith('\\');
    if (escaped)
        ++at;
    if (line.size() < at + 34)
        return row;
    for (size_t i = 0; i < row.digest.size(); ++i) {
        const int high = hexDigit(line.at(at++));
        const int low = hexDigit(line.at(at++));
        if (high < 0 || low < 0)
            return row;
        row.digest[i] = quint8(high << 4 | low);
    }
    if (line.at(at) != ' ' && line.at(at) != '\t')
        return row;
    ++at;
    if (at < line.size() && (line.at(at) == ' ' || line.at(at) == '*'))
        ++at;
    row.name = line.mid(at);
    if (row.name.isEmpty() || (escaped && !unescape(row.name)))
        return row;
    row.formed = true;
    return row;
}

std::vector<Md5sumRow> readMd5sumList(const QByteArray &path, FileSystem &fs)
{
    const int fd = fs.openForReading(path);
    if (fd < 0)
        throwInOutError(-fd, path, fs);
    QByteArray text;
    const qint64 n = readWholeFile(fs, fd, text);
    fs.close(fd);
    if (n < 0)
        throwInOutError(int(-n), path, fs);

    std::vector<Md5sumRow> rows;
    qsizetype start = 0;
    for (qsizetype number = 1; start < text.size(); ++number) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (auto row = parseMd5sumLine(text.mid(start, end - start))) {
            row->lineNumber = number;
            rows.push_back(std::move(*row));
        }
        start = end + 1;
    }
    return rows;
}
