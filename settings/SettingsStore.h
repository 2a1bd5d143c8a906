#pragma once

#include "winapi/ProfileFile.h"
#include "platform/Registry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class FileSystem;

// The start-up settings: the Sound setting (seeded from the settings file at the first start,
// then kept in the registry), the file dialogs' filter from the settings file, and the check for
// a web browser. FormCreate calls these in order and Release in every case.
class SettingsStore
{
public:
    // programFolder ends with "/"; the settings file is programFolder + Identity::SettingsFileName
    // ("Quorvid.dat"), read through fs once, when first needed.
    SettingsStore(Registry &registry, FileSystem &fs, QByteArray programFolder);
    ~SettingsStore();

    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Opens the stores and gives SoundEnabled; throws Exception on a registry failure.
    bool LoadSound();
    // Each value of the section "Filters" in file order, each followed by "|".
    QString BuildDialogFilter();
    // Closes the program's key and gives whether the shell's command for web addresses opens.
    bool CheckBrowser();
    // Closes every key still open; safe to call more than once.
    void Release();

private:
    std::optional<Registry::Key> open(Registry::Key parent, const QByteArray &subKey,
                                      Registry::Access access = Registry::Access::KeyAllAccess);
    void close(Registry::Key key);
    bool readSoundFromRegistry(Registry::Key settingsKey);
    void storeSound(bool soundEnabled);

    Registry &m_registry;
    ProfileFile m_settingsFile;
    std::optional<Registry::Key> m_programKey;
    int m_programKeyError = 0; // why the program's key could not be created, when it could not
    QList<Registry::Key> m_openKeys;
    QList<QByteArray> m_filterNames;
};
