#include "platform/FileDialogs.h"

#include "platform/FileSystem.h"
#include "platform/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace {

// QFileDialog returns a new file in a folder that does not exist; Windows' dialog refuses it
// when the path must exist and stays open, and so does this one.
class ChooserDialog final : public QFileDialog
{
public:
    ChooserDialog(QWidget *parent, const FileRequest &request, FileSystem &fs)
        : QFileDialog(parent, request.title), m_request(request), m_fs(fs)
    {
        // Qt's own dialog for every request: a native one closes itself before it asks us, so it
        // could not stay open on a path that must exist, and Select, Load and Save As show the
        // same kind of dialog.
        setOption(QFileDialog::DontUseNativeDialog);
        connect(this, &QFileDialog::directoryEntered, this, &ChooserDialog::noteUnlisted);
    }

    // Qt's own dialog leaves out the names that are no UTF-8; a line under its list says how
    // many there are in the folder shown, so that nobody takes the list for the whole folder.
    void noteUnlisted(const QString &folder)
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!grid)
            return; // a native dialog
        if (!m_unlisted) {
            m_unlisted = new QLabel(this);
            m_unlisted->setObjectName(QStringLiteral("unlistedNames"));
            m_unlisted->setWordWrap(true);
            grid->addWidget(m_unlisted, grid->rowCount(), 0, 1, grid->columnCount());
        }
        const int count = namesNotUtf8(m_fs, pathFromText(folder));
        m_unlisted->setText(
            count == 1 ? tr("1 file in this folder is not listed: its name is not UTF-8.")
                       : tr("%1 files in this folder are not listed: their names are not UTF-8.")
                             .arg(count));
        m_unlisted->setVisible(count > 0);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (fileMode() == QFileDialog::AnyFile && !files.isEmpty()) {
            const QByteArray chosen = pathFromText(files.first());
            if (!m_fs.isFolder(chosen) && m_request.refuses(chosen, m_fs)) {
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1\nPath does not exist.\nCheck the path and try again.")
                                         .arg(QDir::toNativeSeparators(files.first())));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    const FileRequest &m_request;
    FileSystem &m_fs;
    QLabel *m_unlisted = nullptr;
};

} // namespace

std::optional<QList<QByteArray>> QtFileChooser::choose(const FileRequest &request)
{
    ChooserDialog dialog(m_parent, request, m_fs);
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
    if (!nameFilters.isEmpty()) {
        // The list of file types shows the descriptions alone, as the filter gives them.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(nameFilters);
    } else {
        // No filter: every file shows, and there is no list of file types, not even Qt's own
        // "All Files (*)".
        for (const char *name : {"fileTypeCombo", "fileTypeLabel"})
            if (auto *part = dialog.findChild<QWidget *>(QLatin1String(name)))
                part->hide();
    }

    if (!request.fileName.isEmpty()) {
        const QString proposed = textOfPath(request.fileName);
        const QFileInfo info(proposed);
        if (info.isAbsolute())
            dialog.selectFile(proposed);
        else
            dialog.selectFile(info.fileName());
    }

    dialog.noteUnlisted(dialog.directory().absolutePath());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QList<QByteArray> files;
    QStringList lost;
    for (const QString &file : dialog.selectedFiles()) {
        if (pathKeepsText(file))
            files << pathFromText(QDir::toNativeSeparators(file)); // "\\" on Windows
        else
            lost << QDir::toNativeSeparators(file);
    }
    // A name that would not come back whole is never taken silently.
    if (!lost.isEmpty())
        QMessageBox::warning(m_parent, request.title,
                             QObject::tr("These files cannot be taken, since their names cannot "
                                         "be kept as they are:\n%1")
                                 .arg(lost.join(QLatin1Char('\n'))));
    if (files.isEmpty() && !lost.isEmpty())
        return std::nullopt;
    return files;
}
