#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileSystem;

// The registry functions the program uses: create or open a key below a root or an open key,
// query a value's type and size and then its data, set a string value, close a key. Names of
// keys and values match without regard to ASCII letter case, as Windows matches them.
class Registry
{
public:
    // A key handle. The two roots are always open; every other handle comes from createKey or
    // openKey and stays valid until closeKey.
    using Key = quint32;
    static constexpr Key HkeyClassesRoot = 0x80000000u; // HKEY_CLASSES_ROOT
    static constexpr Key HkeyCurrentUser = 0x80000001u; // HKEY_CURRENT_USER

    enum class Access { KeyRead, KeyAllAccess };
    // The access the browser check asks for. On Windows the key lies in the machine's part of
    // the classes, where a normal user may only read, so full access would make every web
    // command silent; the check never changes it.
#ifdef Q_OS_WIN
    static constexpr Access BrowserCheckAccess = Access::KeyRead;
#else
    static constexpr Access BrowserCheckAccess = Access::KeyAllAccess;
#endif

    // Value types, numbered as Windows numbers them.
    enum ValueType : quint32 {
        RegNone = 0,
        RegSz = 1,
        RegExpandSz = 2,
        RegBinary = 3,
        RegDword = 4,
        RegDwordBigEndian = 5,
        RegLink = 6,
        RegMultiSz = 7,
        RegQword = 11,
    };

    struct ValueInfo
    {
        quint32 type = RegNone;
        quint32 size = 0; // bytes of data; a string's data includes its closing NUL
    };

    virtual ~Registry() = default;

    // RegCreateKeyExA with full access, non-volatile: opens subKey, creating what is missing.
    virtual std::optional<Key> createKey(Key parent, const QByteArray &subKey) = 0;
    // RegOpenKeyExA: opens an existing key only.
    virtual std::optional<Key> openKey(Key parent, const QByteArray &subKey, Access access) = 0;
    // RegQueryValueExA without a buffer; nullopt when the value does not exist.
    virtual std::optional<ValueInfo> queryValueInfo(Key key, const QByteArray &name) = 0;
    // RegQueryValueExA with a buffer: the value's data; nullopt when it cannot be read.
    virtual std::optional<QByteArray> queryValueData(Key key, const QByteArray &name) = 0;
    // RegSetValueExA with REG_SZ: stores text and its closing NUL.
    virtual bool setStringValue(Key key, const QByteArray &name, const QByteArray &text) = 0;
    // RegCloseKey; closing a root or an unknown handle does nothing.
    virtual void closeKey(Key key) = 0;

    // After a call that failed: the errno of the system call that made it fail, or 0 when none
    // did (a name that cannot be, a key that is not there), so that a message can say why.
    virtual int lastError() const { return 0; }
};

// The registry of the system the program runs on: on Windows its own, elsewhere a FileRegistry
// at FileRegistry::defaultStorePath() kept through fs.
std::unique_ptr<Registry> systemRegistry(FileSystem &fs);

#ifdef Q_OS_WIN
// Windows' registry through RegCreateKeyExA, RegOpenKeyExA, RegQueryValueExA, RegSetValueExA
// and RegCloseKey.
class WindowsRegistry final : public Registry
{
public:
    WindowsRegistry() = default;
    ~WindowsRegistry() override;
    WindowsRegistry(const WindowsRegistry &) = delete;
    WindowsRegistry &operator=(const WindowsRegistry &) = delete;

    std::optional<Key> createKey(Key parent, const QByteArray &subKey) override;
    std::optional<Key> openKey(Key parent, const QByteArray &subKey, Access access) override;
    std::optional<ValueInfo> queryValueInfo(Key key, const QByteArray &name) override;
    std::optional<QByteArray> queryValueData(Key key, const QByteArray &name) override;
    bool setStringValue(Key key, const QByteArray &name, const QByteArray &text) override;
    void closeKey(Key key) override;

private:
    void *handleOf(Key key) const; // the HKEY, or null
    Key addHandle(void *handle);

    QMap<Key, void *> m_handles;
    Key m_nextHandle = 1;
};
#endif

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
