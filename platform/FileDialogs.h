#pragma once

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FileSystem;
class QWidget;

// The options that the program's file dialogs use.
enum TOpenOption {
    ofAllowMultiSelect = 0x1, // several files may be chosen at once
    ofPathMustExist = 0x2,    // the chosen folder must exist
    ofFileMustExist = 0x4,    // each chosen file must exist
    ofOverwritePrompt = 0x8,  // ask before replacing an existing file
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

// One showing of a file dialog, as the chooser receives it.
struct FileRequest
{
    enum Kind { Open, Save };
    Kind kind = Open;
    QString filter; // "description|pattern|description|pattern|..."
    QString title;
    QByteArray fileName; // proposed file name, a path or a bare name
    TOpenOptions options;

    // Whether the dialog refuses to return path, as Windows' dialog does: with ofPathMustExist, a
    // path whose folder does not exist in fs. The dialog then stays open.
    bool refuses(const QByteArray &path, FileSystem &fs) const;
};

// Shows a file dialog modally. Returns the chosen files as full paths in the dialog's order, or
// nothing when the user cancels. Tests replace it with a chooser that answers at once.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QList<QByteArray>> choose(const FileRequest &request) = 0;
    // The window that the dialog belongs to and stays above: the main window. A chooser that
    // opens no window needs none.
    virtual void setOwner(QWidget *) {}
};

// The system's own file dialog, the same kind for Select, Load and Save As: Windows' common item
// dialog on Windows, Qt's own dialog elsewhere (and wherever Windows' window system is not the
// one the program runs on). Its dialogs belong to the window given with setOwner.
std::unique_ptr<FileChooser> systemFileChooser(FileSystem &fs);

// The chooser over Qt's own QFileDialog; what it looks up itself it looks up in fs.
class QtFileChooser final : public FileChooser
{
public:
    QtFileChooser(QWidget *owner, FileSystem &fs) : m_parent(owner), m_fs(fs) {}
    std::optional<QList<QByteArray>> choose(const FileRequest &request) override;
    void setOwner(QWidget *owner) override { m_parent = owner; }

private:
    QWidget *m_parent;
    FileSystem &m_fs;
};

// How many entries of folder have a name that is no UTF-8. Qt's file dialog shows names decoded
// as UTF-8 and leaves such a name out, since it could not open the file from the text it shows.
int namesNotUtf8(FileSystem &fs, const QByteArray &folder);

// Qt's name filters for a "description|pattern|..." filter: "Lists (*.fpt)" for "Lists|*.fpt";
// the ";" between patterns becomes a blank, and "*.*" becomes "*" (every name, as on Windows,
// also one without a dot). A lone description without pattern is dropped, and
// an empty filter gives no name filters at all, so every file shows.
QStringList qtNameFilters(const QString &filter);

// The file-open dialog: set Filter, Title and Options, then Execute(). Files holds what the last
// showing returned and is emptied whenever the dialog is shown again; FileName is the first of
// them and is proposed at the next showing.
class TOpenDialog
{
public:
    explicit TOpenDialog(FileChooser &chooser) : m_chooser(chooser) {}

    QString Filter;
    QString Title;
    TOpenOptions Options = TOpenOptions(ofPathMustExist) | ofFileMustExist;
    QByteArray FileName;
    QList<QByteArray> Files;

    // Shows the dialog; true when the user confirmed it.
    bool Execute();

private:
    FileChooser &m_chooser;
};

// The file-save dialog: set Filter, Title, FileName and Options, then Execute(); FileName then
// holds the chosen full path.
class TSaveDialog
{
public:
    explicit TSaveDialog(FileChooser &chooser) : m_chooser(chooser) {}

    QString Filter;
    QString Title;
    TOpenOptions Options = ofOverwritePrompt;
    QByteArray FileName;

    bool Execute();

private:
    FileChooser &m_chooser;
};
