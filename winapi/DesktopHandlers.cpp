// Where the registry store lives, and how the desktop's web browser is found, by the freedesktop
// rules.
#include "winapi/FileRegistry.h"

#include "Identity.h"

#include "files/ByteText.h"
#include "platform/ConfigFolder.h"
#include "platform/FileSystem.h"
#include "winapi/StartupFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

const QByteArray HttpScheme = "x-scheme-handler/http";

QString environmentPath(const char *name)
{
    // Relative paths in these variables are invalid and must be ignored.
    const QString value = QFile::decodeName(qgetenv(name));
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString homeBased(const char *name, const QString &fallback)
{
    const QString value = environmentPath(name);
    return value.isEmpty() ? QDir::homePath() + fallback : value;
}

QStringList pathList(const char *name, const QStringList &fallback)
{
    QStringList result;
    const QString value = QFile::decodeName(qgetenv(name));
    for (const QString &entry : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            result.append(entry);
    }
    return result.isEmpty() ? fallback : result;
}

struct XdgFolders
{
    QString configHome;
    QStringList configDirs;
    QString dataHome;
    QStringList dataDirs;
    QStringList desktops; // $XDG_CURRENT_DESKTOP's names, lower case
};

// The user's configuration folder, where the store lives too.
QString configHome()
{
    return homeBased("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

XdgFolders xdgFolders()
{
    XdgFolders folders;
    folders.configHome = configHome();
    folders.configDirs = pathList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    folders.dataHome = homeBased("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    folders.dataDirs = pathList("XDG_DATA_DIRS",
                                {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    const QString current = QString::fromLatin1(qgetenv("XDG_CURRENT_DESKTOP"));
    for (const QString &name : current.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.desktops.append(name.toLower());
    return folders;
}

// The groups of a desktop-entry style file (mimeapps.list, mimeinfo.cache, .desktop): "#" starts
// a comment, names are case-sensitive, the first group of a name and the first key of a name in
// it count. Only a regular file is read, without waiting, so nothing in these folders can stop
// the start.
using EntryGroups = QHash<QByteArray, QHash<QByteArray, QByteArray>>;

EntryGroups entryGroups(FileSystem &fs, const QString &path)
{
    EntryGroups groups;
    const StartupFile file = StartupFile::read(fs, QFile::encodeName(path));
    if (file.outcome != StartupFile::Read)
        return groups;
    QHash<QByteArray, QByteArray> *group = nullptr;
    TextLines lines(file.text, TextLines::LfEnd);
    for (QByteArrayView raw; lines.next(raw);) {
        const QByteArray line = raw.toByteArray().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QByteArray name = line.mid(1, line.size() - 2);
            group = groups.contains(name) ? nullptr : &groups[name];
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (group && equals > 0) {
            const QByteArray key = line.left(equals).trimmed();
            if (!group->contains(key))
                group->insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return groups;
}

// The desktop file IDs that group lists for the scheme, in order.
QStringList idsIn(const EntryGroups &groups, const char *group)
{
    QStringList ids;
    const QByteArray list = groups.value(group).value(HttpScheme);
    for (const QByteArray &id : list.split(';')) {
        const QString name = QFile::decodeName(id.trimmed());
        if (!name.isEmpty())
            ids.append(name);
    }
    return ids;
}

// The file of a desktop file ID below an applications folder: "vendor-app.desktop" may also be
// "vendor/app.desktop".
QString desktopFileIn(FileSystem &fs, const QString &folder, const QString &id)
{
    const QString direct = folder + QLatin1Char('/') + id;
    FileSystem::Status status;
    if (fs.pathStatus(QFile::encodeName(direct), status) == 0 && status.regular)
        return direct;
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0;
         dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString subFolder = folder + QLatin1Char('/') + id.left(dash);
        if (fs.isFolder(QFile::encodeName(subFolder))) {
            const QString found = desktopFileIn(fs, subFolder, id.mid(dash + 1));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QStringList applicationFolders(const XdgFolders &folders)
{
    QStringList result{folders.dataHome + QLatin1String("/applications")};
    for (const QString &dir : folders.dataDirs)
        result.append(dir + QLatin1String("/applications"));
    return result;
}

// Whether the application with this desktop file ID is installed: the first applications folder
// that holds it decides, and a file marked Hidden counts as deleted.
bool isInstalled(FileSystem &fs, const XdgFolders &folders, const QString &id)
{
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/')))
        return false;
    for (const QString &folder : applicationFolders(folders)) {
        const QString file = desktopFileIn(fs, folder, id);
        if (!file.isEmpty())
            return entryGroups(fs, file).value("Desktop Entry").value("Hidden") != "true";
    }
    return false;
}

// One folder that mimeapps.list files live in, in the order they are consulted.
struct ListFolder
{
    QString path;
    bool applications = false; // an applications folder, with its own mimeinfo.cache
    bool system = false;       // one of the system's applications folders
};

QList<ListFolder> listFolders(const XdgFolders &folders)
{
    QList<ListFolder> result{{folders.configHome}};
    for (const QString &dir : folders.configDirs)
        result.append({dir});
    const QStringList applications = applicationFolders(folders);
    for (qsizetype i = 0; i < applications.size(); ++i)
        result.append({applications.at(i), true, i > 0});
    return result;
}

// The lists of a folder that may name defaults: the current desktops' own lists first, and in
// the system's applications folders the distribution's legacy defaults.list last.
QStringList defaultLists(const XdgFolders &folders, const ListFolder &folder)
{
    QStringList lists;
    for (const QString &desktop : folders.desktops)
        lists.append(folder.path + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list"));
    lists.append(folder.path + QLatin1String("/mimeapps.list"));
    if (folder.system)
        lists.append(folder.path + QLatin1String("/defaults.list"));
    return lists;
}

} // namespace

QByteArray FileRegistry::defaultStorePath()
{
    return userConfigFolder() + '/' + Identity::Maker + '/' + Identity::ProductName + ".reg";
}

bool FileRegistry::desktopHasHttpHandler(FileSystem &fs)
{
    const XdgFolders folders = xdgFolders();
    const QList<ListFolder> listed = listFolders(folders);

    // A default names the application outright: the first one installed wins, whatever the
    // associations say.
    for (const ListFolder &folder : listed) {
        for (const QString &list : defaultLists(folders, folder)) {
            for (const QString &id : idsIn(entryGroups(fs, list), "Default Applications")) {
                if (isInstalled(fs, folders, id))
                    return true;
            }
        }
    }

    // Otherwise any associated application: each folder's added associations, then the
    // applications its mimeinfo.cache lists, less what this folder or one before it removed.
    QSet<QString> removed;
    for (const ListFolder &folder : listed) {
        const EntryGroups list = entryGroups(fs, folder.path + QLatin1String("/mimeapps.list"));
        for (const QString &id : idsIn(list, "Removed Associations"))
            removed.insert(id);
        for (const QString &id : idsIn(list, "Added Associations")) {
            if (!removed.contains(id) && isInstalled(fs, folders, id))
                return true;
        }
        if (!folder.applications)
            continue;
        const EntryGroups cache = entryGroups(fs, folder.path + QLatin1String("/mimeinfo.cache"));
        for (const QString &id : idsIn(cache, "MIME Cache")) {
            // The cache speaks for its own folder's files.
            if (!removed.contains(id) && !desktopFileIn(fs, folder.path, id).isEmpty() &&
                isInstalled(fs, folders, id))
                return true;
        }
    }
    return false;
}
