#pragma once

#include "platform/Registry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileSystem;

// The registry the program uses: the system's own where it has one, else a FileRegistry at
// FileRegistry::defaultStorePath() kept through fs.
std::unique_ptr<Registry> systemRegistry(FileSystem &fs);

// The registry kept as a REGEDIT4 text file: read once when constructed, written again whenever
// a key is created or a value set, through the program's one file writer (a failed write leaves
// the store as it was). Lines the store does not understand stay in the file as they stand, and
// the lines it writes end as the file's lines end (LF or CR LF). Names are written in REGEDIT4's
// escaped form, so that everything set reads back the same; a key or value name that a line
// cannot hold (a line break, a NUL) is refused. Only a regular file of at most 64 MiB is read,
// opened without waiting; anything else in the store's place is never overwritten.
// HKEY_CLASSES_ROOT\http\shell\open\command (and its parents) exist when hasHttpHandler says
// so, besides any keys the file holds. Access rights are not modelled: every open is granted.
class FileRegistry final : public Registry
{
public:
    // The store is read and written through fs, at storePath's bytes. A symbolic link is
    // followed, also one to nowhere: the first save creates its target, as a list's save does.
    // Without hasHttpHandler, desktopHasHttpHandler looks in fs.
    FileRegistry(QByteArray storePath, FileSystem &fs, std::function<bool()> hasHttpHandler = {});
    // A path given as text, encoded as file names are.
    FileRegistry(const QString &storePath, FileSystem &fs,
                 std::function<bool()> hasHttpHandler = {});

    // $XDG_CONFIG_HOME/Kelmaris/Quorvid.reg, with ~/.config when XDG_CONFIG_HOME is unset,
    // empty or relative; the folder's bytes as the environment gives them, also those that are
    // no UTF-8.
    static QByteArray defaultStorePath();
    // Whether the desktop has an application for x-scheme-handler/http, looked up as the
    // freedesktop MIME applications rules say: the defaults of the mimeapps.list files of the
    // config and data folders, then their added associations and the applications folders'
    // mimeinfo.cache, less the removed associations. An ID counts only when its desktop file is
    // installed (and not Hidden).
    static bool desktopHasHttpHandler(FileSystem &fs);

    const QByteArray &storePath() const { return m_storePath; }

    std::optional<Key> createKey(Key parent, const QByteArray &subKey) override;
    std::optional<Key> openKey(Key parent, const QByteArray &subKey, Access access) override;
    std::optional<ValueInfo> queryValueInfo(Key key, const QByteArray &name) override;
    std::optional<QByteArray> queryValueData(Key key, const QByteArray &name) override;
    bool setStringValue(Key key, const QByteArray &name, const QByteArray &text) override;
    void closeKey(Key key) override;

    int lastError() const override { return m_lastError; }

    // RegSetValueExA with any type: data is stored as given.
    bool setValue(Key key, const QByteArray &name, quint32 type, const QByteArray &data);

private:
    // One logical line of the store file. A value line that the store has changed is written
    // from name, type and data; every other line is written back as raw.
    struct Line
    {
        enum Kind { Verbatim, KeyHeader, Value };
        Kind kind = Verbatim;
        QByteArray raw;  // the line's bytes (continuation lines joined by "\n"), without its LF
                         // but with the CR of a CR LF
        QByteArray path; // KeyHeader: the key's full path; Value: the path of its key
        QByteArray name; // Value: the value name, empty for the default value "@"
        quint32 type = RegNone;
        QByteArray data;
        bool changed = false;

        bool isBlank() const;
    };

    void load();
    bool save();
    // Makes folder and the folders above it that are missing, keeping their bytes.
    std::optional<QByteArray> pathOf(Key key) const;
    std::optional<QByteArray> childPath(Key parent, const QByteArray &subKey) const;
    bool keyExists(const QByteArray &path) const;
    qsizetype findValue(const QByteArray &path, const QByteArray &name) const;
    const Line *valueLine(Key key, const QByteArray &name) const;
    Key addHandle(const QByteArray &path);
    void appendKeyHeader(const QByteArray &path);
    Line madeLine(const QByteArray &text) const;

    QByteArray m_storePath;
    FileSystem &m_fs;
    std::function<bool()> m_hasHttpHandler;
    QList<Line> m_lines;
    QByteArray m_lineEnd = "\n"; // "\r\n" when the store read used CR LF
    bool m_unreadable = false;   // the store exists but could not be read: never overwrite it
    int m_unreadableError = 0;   // the errno of that, when a call failed
    int m_lastError = 0;
    QMap<Key, QByteArray> m_handles;
    Key m_nextHandle = 1;
};
