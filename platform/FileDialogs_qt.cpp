/*
 * Turns one request into a modal QFileDialog: the modes and options are set first, then the
 * filters and the proposed name, and after exec() the selection goes back to path bytes.
 */
#include "platform/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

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
    // Qt asks before replacing a file by default, so a request without the flag has to switch that
    // off.
    if (!request.options.testFlag(ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);

    const QStringList nameFilters = qtNameFilters(request.filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);

    if (!request.fileName.isEmpty()) {
        const QString proposed = QFile::decodeName(request.fileName);
        const QFileInfo info(proposed);
        // Only an absolute path also picks the folder; "lists/a.fpt" is cut to "a.fpt" and
        // proposed wherever the dialog starts.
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
