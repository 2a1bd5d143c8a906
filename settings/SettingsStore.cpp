/*
 * Reads the start-up settings from the registry and the settings file, and keeps a list of the
 * registry keys still open. open and close maintain that list, so Release can close what remains,
 * even after an exception cut a step short. LoadSound has to run before CheckBrowser, since it
 * creates the program's key and CheckBrowser gives that key up. The file's Sound value is used,
 * and stored in the registry, only when the Settings subkey does not open.
 */
#include "settings/SettingsStore.h"

#include "Identity.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "settings/IntegerRule.h"

namespace {

const QByteArray ProgramKeyPath =
    QByteArray("Software\\") + Identity::Maker + '\\' + Identity::ProductName;
const QByteArray SettingsKeyName = "Settings";
const QByteArray SoundName = "Sound";
const QByteArray BrowserKeyPath = "http\\shell\\open\\command";

} // namespace

SettingsStore::SettingsStore(Registry &registry, FileSystem &fs, QByteArray programFolder)
    : m_registry(registry), m_settingsFile(programFolder + Identity::SettingsFileName, fs)
{}

SettingsStore::~SettingsStore()
{
    Release();
}

std::optional<Registry::Key> SettingsStore::open(Registry::Key parent, const QByteArray &subKey,
                                                 Registry::Access access)
{
    const auto key = m_registry.openKey(parent, subKey, access);
    if (key)
        m_openKeys.append(*key);
    return key;
}

// A key that is not in the list is left alone, so no key is closed twice.
void SettingsStore::close(Registry::Key key)
{
    if (m_openKeys.removeOne(key))
        m_registry.closeKey(key);
}

bool SettingsStore::LoadSound()
{
    // Whether the program's key opens is not checked: a missing key only makes the steps below
    // fail on their own.
    m_programKey = m_registry.createKey(Registry::HkeyCurrentUser, ProgramKeyPath);
    if (m_programKey)
        m_openKeys.append(*m_programKey);
    else
        m_programKeyError = m_registry.lastError(); // the cause, should Settings fail for it

    // A later start finds the subkey that the first start stored.
    if (m_programKey) {
        // A subkey that opens settles the matter, even without a Sound value in it: the file is
        // not asked again.
        if (const auto settingsKey = open(*m_programKey, SettingsKeyName)) {
            // If this throws, settingsKey stays in the list and Release closes it.
            const bool soundEnabled = readSoundFromRegistry(*settingsKey);
            close(*settingsKey);
            return soundEnabled;
        }
    }

    const bool soundEnabled =
        integerOrDefault(m_settingsFile.value(SettingsKeyName, SoundName, {}), 0) != 0;
    storeSound(soundEnabled);
    return soundEnabled;
}

// No information or no data means no sound; a type other than a string, or data that cannot be
// fetched, throws.
bool SettingsStore::readSoundFromRegistry(Registry::Key settingsKey)
{
    const auto info = m_registry.queryValueInfo(settingsKey, SoundName);
    if (!info)
        return false;
    if (info->type != Registry::RegSz && info->type != Registry::RegExpandSz)
        throw Exception(QStringLiteral("Invalid data type for 'Sound'"));
    if (info->size == 0)
        return false;
    const auto data = m_registry.queryValueData(settingsKey, SoundName);
    if (!data)
        throw Exception(QStringLiteral("Failed to get data for 'Sound'"));
    QByteArray text = *data;
    // Registry strings usually carry their terminating NUL in the data. integerOrDefault would
    // take it for junk after the digits, and a stored "1" would read as 0.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return integerOrDefault(text, 0) != 0;
}

void SettingsStore::storeSound(bool soundEnabled)
{
    const auto created =
        m_programKey ? m_registry.createKey(*m_programKey, SettingsKeyName) : std::nullopt;
    // Without the program's key no creation was tried here, so the message takes the cause that
    // LoadSound kept.
    if (!created)
        throw Exception(withCause(QStringLiteral("Failed to create key Settings"),
                                  m_programKey ? m_registry.lastError() : m_programKeyError));
    // Listed first, because close passes over a key that is not in the list.
    m_openKeys.append(*created);
    close(*created);

    // A subkey that was created but does not open is left alone without an error.
    const auto settingsKey = open(*m_programKey, SettingsKeyName);
    if (!settingsKey)
        return;
    if (!m_registry.setStringValue(*settingsKey, SoundName, soundEnabled ? "1" : "0"))
        throw Exception(
            withCause(QStringLiteral("Failed to set data for 'Sound'"), m_registry.lastError()));
    close(*settingsKey);
}

QString SettingsStore::BuildDialogFilter()
{
    m_filterNames = m_settingsFile.keyNames("Filters");
    QString filter;
    for (const QByteArray &name : std::as_const(m_filterNames)) {
        filter += QString::fromLocal8Bit(m_settingsFile.value("Filters", name, "*.*"));
        filter += QLatin1Char('|');
    }
    return filter;
}

bool SettingsStore::CheckBrowser()
{
    if (m_programKey) {
        close(*m_programKey);
        m_programKey.reset();
    }
    // The key opened here stays in the list until Release; the answer is only whether it opened.
    return open(Registry::HkeyClassesRoot, BrowserKeyPath, Registry::BrowserCheckAccess)
        .has_value();
}

void SettingsStore::Release()
{
    // The list is emptied before the keys are closed, so a second call, such as the destructor's,
    // finds nothing to close.
    const QList<Registry::Key> keys = m_openKeys;
    m_openKeys.clear();
    for (const Registry::Key key : keys)
        m_registry.closeKey(key);
    m_programKey.reset();
    m_filterNames.clear();
}
