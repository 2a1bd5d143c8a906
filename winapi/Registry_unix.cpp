// Where the registry store lives on Linux, and how the desktop's web browser is found.
#include "winapi/Registry.h"

#include "Identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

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

XdgFolders xdgFolders()
{
    XdgFolders folders;
    folders.configHome = homeBased("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    folders.configDirs = pathList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    folders.dataHome = homeBased("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    folders.dataDirs = pathList("XDG_DATA_DIRS",
                                {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    const QString current = QString::fromLatin1(qgetenv("XDG_CURRENT_DESKTOP"));
    for (const QString &name : current.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.desktops.append(name.toLower());
    return folders;
}

// The value of key in group of a desktop-entry style file (mimeapps.list, .desktop): "#" starts a
// comment, names are case-sensitive, the first group of the name counts.
QByteArray desktopEntryValue(const QString &path, const QByteArray &group, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    bool groupSeen = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (groupSeen)
                break;
            inGroup = line == '[' + group + ']';
            groupSeen = inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// The file of a desktop file ID below an applications folder: "vendor-app.desktop" may also be
// "vendor/app.desktop".
QString desktopFileIn(const QString &folder, const QString &id)
{
    const QString direct = folder + QLatin1Char('/') + id;
    if (QFileInfo(direct).isFile())
        return direct;
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0;
         dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString subFolder = folder + QLatin1Char('/') + id.left(dash);
        if (QFileInfo(subFolder).isDir()) {
            const QString found = desktopFileIn(subFolder, id.mid(dash + 1));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// Whether the application with this desktop file ID is installed: the first applications folder
// that holds it decides, and a file marked Hidden counts as deleted.
bool isInstalled(const XdgFolders &folders, const QString &id)
{
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/')))
        return false;
    QStringList applicationFolders{folders.dataHome + QLatin1String("/applications")};
    for (const QString &dir : folders.dataDirs)
        applicationFolders.append(dir + QLatin1String("/applications"));
    for (const QString &folder : std::as_const(applicationFolders)) {
        const QString file = desktopFileIn(folder, id);
        if (!file.isEmpty())
            return desktopEntryValue(file, "Desktop Entry", "Hidden") != "true";
    }
    return false;
}

// The mimeapps.list files in the order they are consulted; the distribution's defaults.list
// follows each data folder's own lists.
QStringList mimeAppsLists(const XdgFolders &folders)
{
    QStringList lists;
    const auto addLists = [&](const QString &folder) {
        for (const QString &desktop : folders.desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list"));
        lists.append(folder + QLatin1String("/mimeapps.list"));
    };
    addLists(folders.configHome);
    for (const QString &dir : folders.configDirs)
        addLists(dir);
    addLists(folders.dataHome + QLatin1String("/applications"));
    for (const QString &dir : folders.dataDirs) {
        addLists(dir + QLatin1String("/applications"));
        lists.append(dir + QLatin1String("/applications/defaults.list"));
    }
    return lists;
}

} // namespace

QString FileRegistry::defaultStorePath()
{
    return homeBased("XDG_CONFIG_HOME", QStringLiteral("/.config")) +
           QStringLiteral("/%1/%2.reg")
               .arg(QLatin1String(Identity::Maker), QLatin1String(Identity::ProductName));
}

bool FileRegistry::desktopHasHttpHandler()
{
    const XdgFolders folders = xdgFolders();
    for (const QString &list : mimeAppsLists(folders)) {
        const QByteArray ids =
            desktopEntryValue(list, "Default Applications", "x-scheme-handler/http");
        // An entry whose applications are all gone leaves the choice to the next list.
        for (const QByteArray &id : ids.split(';')) {
            const QString name = QFile::decodeName(id.trimmed());
            if (!name.isEmpty() && isInstalled(folders, name))
                return true;
        }
    }
    return false;
}
