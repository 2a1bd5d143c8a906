#include "winapi/Registry.h"

#include "Identity.h"

#include <QDir>

#include <windows.h>

std::unique_ptr<Registry> systemRegistry(FileSystem &)
{
    return std::make_unique<WindowsRegistry>();
}

WindowsRegistry::~WindowsRegistry()
{
    for (void *handle : std::as_const(m_handles))
        ::RegCloseKey(static_cast<HKEY>(handle));
}

void *WindowsRegistry::handleOf(Key key) const
{
    if (key == HkeyClassesRoot)
        return HKEY_CLASSES_ROOT;
    if (key == HkeyCurrentUser)
        return HKEY_CURRENT_USER;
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
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            return std::nullopt;
        data.truncate(qsizetype(size));
        return data;
    }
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
    m_handles.erase(it);
}

// The file store serves the tests here, where it lies as on Linux.
QByteArray FileRegistry::defaultStorePath()
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QString home =
        QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
    return (home + QStringLiteral("/%1/%2.reg")
                       .arg(QLatin1String(Identity::Maker), QLatin1String(Identity::ProductName)))
        .toUtf8();
}

bool FileRegistry::desktopHasHttpHandler(FileSystem &)
{
    return false;
}
