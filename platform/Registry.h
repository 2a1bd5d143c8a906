#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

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
    static const Access BrowserCheckAccess;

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

// The system's own registry: Windows' one. Null where the system has none, and the program keeps
// a store of its own (FileRegistry).
std::unique_ptr<Registry> nativeRegistry();
