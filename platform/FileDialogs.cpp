#include "FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

QStringList qtNameFilters(const QString &filter)
{
    const QStringList fields = filter.split(QLatin1Char('|'));
    QStringList result;
    // Fields alternate between a description and its pattern; the trailing "|" leaves an
    // empty last field that closes the list.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString patterns = fields.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        if (patterns.isEmpty())
            continue;
        result << QStringLiteral("%1 (%2)").arg(fields.at(i), patterns);
    }
    return result;
}

bool TOpenDialog::Execute()
{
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

std::optional<QList<QByteArray>> QtFileChooser::choose(const FileRequest &request)
{
    QFileDialog dialog(m_parent, request.title);
    dialog.setAcceptMode(request.kind == FileRequest::Save ? QFileDialog::AcceptSave
                                                           : QFileDialog::AcceptOpen);
    if (request.kind == FileRequest::Open)
        dialog.setFileMode(request.options.testFlag(ofAllowMultiSelect)
                               ? QFileDialog::ExistingFiles
                               : QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.options.testFlag(ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);

    const QStringList nameFilters = qtNameFilters(request.filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);

    if (!request.fileName.isEmpty()) {
        const QString proposed = QFile::decodeName(request.fileName);
        const QFileInfo info(proposed);
        if (info.isAbsolute())
            dialog.selectFile(proposed);
        else
            dialog.selectFile(info.fileName());
    }

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QList<QByteArray> files;
    for (const QString &file : dialog.selectedFiles())
        files << QFile::encodeName(file);
    return files;
}
