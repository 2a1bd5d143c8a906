#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

class FileSystem;
class QMimeData;

// The local path that a file URI names (file:///path, file://localhost/path, file:/path), its
// escapes decoded to the file system's bytes; nothing for another scheme, another host, or a
// path that holds a zero byte.
std::optional<QByteArray> LocalPathOfUri(const QByteArray &uri);

// The files of a drop in the drop's order, as Select would list them once chosen in its dialog:
// only when the drop is a list of URIs (text/uri-list), each naming an existing local file that
// is no folder. Anything else, text or a web address among the files included, gives nothing.
std::optional<QList<QByteArray>> DroppedFiles(const QMimeData &data, FileSystem &fs);
