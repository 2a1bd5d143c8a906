#include "app/FileDrop.h"

#include "platform/FileSystem.h"

#include <QMimeData>
#include <QSysInfo>

#include <cctype>
#include <cerrno>

namespace {

// Whether path names something that exists and is no folder: what the open dialog lets Select
// choose. A file that exists but may not be read is listed, as the dialog lists it.
bool isChoosableFile(const QByteArray &path, FileSystem &fs)
{
    if (fs.isFolder(path))
        return false;
    const int fd = fs.openForReading(path);
    if (fd < 0)
        return fd != -ENOENT && fd != -ENOTDIR && fd != -ELOOP && fd != -ENAMETOOLONG;
    fs.close(fd);
    return true;
}

bool isLocalHost(const QByteArray &host)
{
    return host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName().toUtf8(), Qt::CaseInsensitive) == 0;
}

// A Windows path from the path of a file URI, "/C:/data/a.txt" (or the older "/C|/data"):
// the drive first, backslashes between the names.
std::optional<QByteArray> windowsDrivePath(QByteArray path)
{
    if (path.size() < 3 || path.at(0) != '/' || !std::isalpha(uchar(path.at(1))) ||
        (path.at(2) != ':' && path.at(2) != '|') || (path.size() > 3 && path.at(3) != '/'))
        return std::nullopt;
    path = path.mid(1);
    path[1] = ':';
    if (path.size() == 2)
        path += '/';
    return path.replace('/', '\\');
}

} // namespace

std::optional<QByteArray> LocalPathOfUri(const QByteArray &uri, PathStyle style)
{
    const QByteArray scheme = "file:";
    if (uri.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray rest = uri.mid(scheme.size());
    QByteArray host;
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return std::nullopt;
        host = rest.mid(2, slash - 2);
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    if (path.contains('\0'))
        return std::nullopt;
    if (style == PathStyle::Posix)
        return isLocalHost(host) ? std::optional<QByteArray>(path) : std::nullopt;

    // Windows: a path on a drive, or a share of a machine, written \\server\share\....
    // "file:////server/share/..." names the same share inside the path.
    QByteArray share;
    const bool namedHost = !host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0;
    if (namedHost) {
        if (isLocalHost(host))
            if (std::optional<QByteArray> onDrive = windowsDrivePath(path))
                return onDrive;
        share = QByteArray::fromPercentEncoding(host) + path;
    } else if (path.startsWith("//")) {
        share = path.mid(2);
    } else {
        return windowsDrivePath(path);
    }
    // The machine, the share's own name, then the path inside it.
    const QList<QByteArray> parts = share.split('/');
    if (parts.size() < 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty() ||
        parts.at(0).contains(':'))
        return std::nullopt;
    return "\\\\" + share.replace('/', '\\');
}

std::optional<QList<QByteArray>> DroppedFiles(const QMimeData &data, FileSystem &fs)
{
    // The list's own bytes, not QMimeData::urls(): a name that is no UTF-8 would not survive
    // the way through text.
    static const QString UriList = QStringLiteral("text/uri-list");
    if (!data.hasFormat(UriList))
        return std::nullopt;
    QList<QByteArray> files;
    for (QByteArray line : data.data(UriList).split('\n')) {
        // Lines end in CR LF; a comment starts with "#".
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const std::optional<QByteArray> path = LocalPathOfUri(line);
        if (!path || !isChoosableFile(*path, fs))
            return std::nullopt;
        files.append(*path);
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}
