#pragma once

#include "platform/PathText.h"

#include <QByteArray>
#include <QList>

#include <optional>

class FileSystem;
class QMimeData;


// The path that a file URI names (file:///path, file://localhost/path, file:/path), its escapes
// decoded to the path bytes, as the system of that style writes it; nothing for another scheme,
// a path that holds a zero byte, or one that the style cannot name. In the Windows style the
// path starts with its drive (file:///C:/data/a.txt gives C:\data\a.txt), and a file URI of
// another host names a share on it (file://server/share/a.txt gives \\server\share\a.txt); in
// the POSIX style another host is refused.
std::optional<QByteArray> LocalPathOfUri(const QByteArray &uri,
                                         PathStyle style = systemPathStyle());

// The files of a drop in the drop's order, as Select would list them once chosen in its dialog:
// only when the drop is a list of URIs (text/uri-list), each naming an existing local file that
// is no folder. Anything else, text or a web address among the files included, gives nothing.
std::optional<QList<QByteArray>> DroppedFiles(const QMimeData &data, FileSystem &fs);
