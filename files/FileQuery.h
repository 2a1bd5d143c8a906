#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

// What the command line and the dialogs ask of paths without opening them.

// Which file a path names: device and inode on Linux, volume serial number and file index on
// Windows. Two paths name the same file when their identities are equal.
struct FileIdentity
{
    quint64 volume = 0;
    quint64 index = 0;
    bool operator==(const FileIdentity &) const = default;
};

struct PathStatus
{
    enum Kind { Regular, Folder, Other };
    Kind kind = Other;
    qint64 size = 0;
    FileIdentity identity;
};

// The status of what path names, following links; the empty path is the current folder. On
// failure, nullopt with error set to the errno value (or WindowsErrorBase + Windows' code).
std::optional<PathStatus> pathStatus(const QByteArray &path, int &error);

// The names of the regular files that lie directly in folder (empty: the current one), in no
// particular order, each with its identity. error is 0, or why the folder could not be read.
struct FolderEntry
{
    QByteArray name;
    FileIdentity identity;
    bool hasText = true; // false: a Windows name with a lone surrogate, which no list can keep
};
std::vector<FolderEntry> regularFilesIn(const QByteArray &folder, int &error);

// How many names in folder have no text form that leads back to them (on Linux: no UTF-8; on
// Windows: a lone UTF-16 surrogate), so that a dialog that shows text would leave them out.
int namesWithoutText(const QByteArray &folder);
