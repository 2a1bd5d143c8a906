/*
 * Carries out the Registry interface with Windows' ANSI registry calls. Callers hold numbers
 * instead of HKEYs: createKey and openKey file the handle Windows gives under a new number, later
 * calls find it again through handleOf, and closeKey or the destructor releases it. The two roots
 * are translated directly and are not in the map. A failed call gives nullopt or false, without
 * the Windows error code.
 */
#include "platform/Registry.h"

#include "Identity.h"

#include <QMap>

#include <windows.h>

namespace {

// Windows' registry through RegCreateKeyExA, RegOpenKeyExA, RegQueryValueExA, RegSetValueExA
// and RegCloseKey.
class WindowsRegistry final : public Registry
{
public:
    WindowsRegistry() = default;
    ~WindowsRegistry() override;
    // A copy would hold the same HKEYs, and both destructors would close them.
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
    // Counts up from 1, and closeKey gives no number back, so a number kept after closing finds
    // nothing instead of a newer key.
    Key m_nextHandle = 1;
};

} // namespace

// The key lies in the machine's part of the classes, where a normal user may only read.
const Registry::Access Registry::BrowserCheckAccess = Registry::Access::KeyRead;

std::unique_ptr<Registry> nativeRegistry()
{
    return std::make_unique<WindowsRegistry>();
}

WindowsRegistry::~WindowsRegistry()
{
    // Closes what callers left open; the roots are not among these.
    for (void *handle : std::as_const(m_handles))
        ::RegCloseKey(static_cast<HKEY>(handle));
}

void *WindowsRegistry::handleOf(Key key) const
{
    if (key == HkeyClassesRoot)
        return HKEY_CLASSES_ROOT;
    if (key == HkeyCurrentUser)
        return HKEY_CURRENT_USER;
    // A number that is unknown or already closed gives null, and the calling method then fails
    // without asking Windows.
    return m_handles.value(key, nullptr);
}

Registry::Key WindowsRegistry::addHandle(void *handle)
{
    const Key key = m_nextHandle++;
    m_handles.insert(key, handle);
    return key;
}

std::optional<Registry::Key> WindowsRegistry::createKey(Key parent, const QByteArray &subKey)
{
    const HKEY parentKey = static_cast<HKEY>(handleOf(parent));
    if (!parentKey)
        return std::nullopt;
    HKEY key = nullptr;
    // The last argument is null, so the caller does not learn whether the key was created or was
    // there before.
    if (::RegCreateKeyExA(parentKey, subKey.constData(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return addHandle(key);
}

std::optional<Registry::Key> WindowsRegistry::openKey(Key parent, const QByteArray &subKey,
                                                      Access access)
{
    const HKEY parentKey = static_cast<HKEY>(handleOf(parent));
    if (!parentKey)
        return std::nullopt;
    HKEY key = nullptr;
    // Windows refuses the open when the user lacks one of the rights asked for, so full access can
    // fail on a key that KEY_READ would open.
    const REGSAM rights = access == Access::KeyRead ? KEY_READ : KEY_ALL_ACCESS;
    if (::RegOpenKeyExA(parentKey, subKey.constData(), 0, rights, &key) != ERROR_SUCCESS)
        return std::nullopt;
    return addHandle(key);
}

std::optional<Registry::ValueInfo> WindowsRegistry::queryValueInfo(Key key,
                                                                   const QByteArray &name)
{
    const HKEY handle = static_cast<HKEY>(handleOf(key));
    if (!handle)
        return std::nullopt;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With no data buffer Windows reports success and fills in the size, not ERROR_MORE_DATA.
    if (::RegQueryValueExA(handle, name.constData(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return ValueInfo{quint32(type), quint32(size)};
}

std::optional<QByteArray> WindowsRegistry::queryValueData(Key key, const QByteArray &name)
{
    const HKEY handle = static_cast<HKEY>(handleOf(key));
    if (!handle)
        return std::nullopt;
    // The value may grow between the two calls; ask again with the size it has now.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (::RegQueryValueExA(handle, name.constData(), nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        QByteArray data(qsizetype(size), '\0');
        const LSTATUS rc = ::RegQueryValueExA(handle, name.constData(), nullptr, nullptr,
                                              reinterpret_cast<BYTE *>(data.data()), &size);
        // Say the size was 6 and the value has since grown to 9 bytes: the 6-byte buffer is too
        // small, and the next round asks again and allocates 9.
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            return std::nullopt;
        // The second call sets size to the bytes it really wrote, fewer than allocated if the
        // value shrank in between. A string's closing NUL, where stored, stays in the data.
        data.truncate(qsizetype(size));
        return data;
    }
    // The value outgrew its buffer in all four rounds; giving up keeps a busy writer from holding
    // the caller here forever.
    return std::nullopt;
}

bool WindowsRegistry::setStringValue(Key key, const QByteArray &name, const QByteArray &text)
{
    const HKEY handle = static_cast<HKEY>(handleOf(key));
    if (!handle)
        return false;
    // The data is the text and its closing NUL, which QByteArray keeps after its bytes.
    return ::RegSetValueExA(handle, name.constData(), 0, REG_SZ,
                            reinterpret_cast<const BYTE *>(text.constData()),
                            DWORD(text.size() + 1)) == ERROR_SUCCESS;
}

void WindowsRegistry::closeKey(Key key)
{
    const auto it = m_handles.find(key);
    if (it == m_handles.end())
        return;
    ::RegCloseKey(static_cast<HKEY>(it.value()));
    // The entry must go with the handle, or the destructor would close the same HKEY again.
    m_handles.erase(it);
}
