/*
 * Translates "|"-separated filters for Qt, checks paths and names against a FileSystem, and runs
 * the open and save dialogs. Each Execute() passes its settings to m_chooser as a FileRequest and
 * takes over FileName only when something was chosen.
 */
#include "platform/FileDialogs.h"

#include "platform/PathText.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"


QStringList qtNameFilters(const QString &filter)
{
    // "Images|*.png;*.jpg|All|*.*|" gives five fields and two results, "Images (*.png *.jpg)" and
    // "All (*)".
    const QStringList fields = filter.split(QLatin1Char('|'));
    QStringList result;
    // Fields alternate between a description and its pattern; the trailing "|" leaves an
    // empty last field that closes the list.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString field = fields.at(i + 1);
        field.replace(QLatin1Char(';'), QLatin1Char(' '));
        QStringList patterns = field.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // On Windows "*.*" matches every name, also one without a dot; in Qt that is "*".
        for (QString &pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        if (patterns.isEmpty())
            continue;
        result << QStringLiteral("%1 (%2)").arg(fields.at(i), patterns.join(QLatin1Char(' ')));
    }
    return result;
}

int namesNotUtf8(FileSystem &fs, const QByteArray &folder)
{
    std::vector<FileSystem::FolderEntry> entries;
    if (fs.listFolder(folder, entries, FileSystem::EntryDetail::NamesOnly) < 0)
        return 0;
    int count = 0;
    for (const FileSystem::FolderEntry &entry : entries) {
        // A name that changes on its way to text and back could not be opened again from its text.
        // A folder that cannot be listed counts as 0, the same as one without such names.
        if (entry.statusError == EILSEQ || pathFromText(textOfPath(entry.name)) != entry.name)
            ++count;
    }
    return count;
}

bool FileRequest::refuses(const QByteArray &path, FileSystem &fs) const
{
    if (!options.testFlag(ofPathMustExist))
        return false;
    // Only the folder is tested, so a new file's name passes.
    return !fs.isFolder(folderOf(path));
}

bool TOpenDialog::Execute()
{
    // Cleared first, so a cancelled dialog leaves Files empty while FileName keeps its old value.
    Files.clear();
    const auto chosen = m_chooser.choose({FileRequest::Open, Filter, Title, FileName, Options});
    if (!chosen || chosen->isEmpty())
        return false;
    Files = *chosen;
    FileName = Files.first();
    return true;
}

bool TSaveDialog::Execute()
{
    const auto chosen = m_chooser.choose({FileRequest::Save, Filter, Title, FileName, Options});
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = chosen->first();
    return true;
}
