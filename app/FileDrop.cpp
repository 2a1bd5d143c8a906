#include "app/FileDrop.h"

#include "platform/FileSystem.h"

#include <QMimeData>
#include <QSysInfo>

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

} // namespace

std::optional<QByteArray> LocalPathOfUri(const QByteArray &uri)
{
    const QByteArray scheme = "file:";
    if (uri.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray rest = uri.mid(scheme.size());
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0 || !isLocalHost(rest.mid(2, slash - 2)))
            return std::nullopt;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    if (path.contains('\0'))
        return std::nullopt;
    return path;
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
