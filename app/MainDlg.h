#pragma once

#include <QByteArray>
#include <QMainWindow>

#include <memory>

class Beeper;
class CellStore;
class ErrorBox;
class FileChooser;
class FileSystem;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class Registry;
class Shell;
class TAboutDialog;
class TOpenDialog;
class TSaveDialog;
class TSortGrid;
struct ProgramValues;

// What the main window asks of its platform; tests pass fakes.
struct MainDialogServices
{
    FileChooser &chooser;
    ErrorBox &errorBox;
    Beeper &beeper;
    Shell &shell;
    Registry &registry;
    FileSystem &fileSystem;
    QByteArray programFolder; // ends with "/"
};

// The main window: menu bar, tool bar of four picture buttons, the fingerprint grid and the
// status line. Every command is one of its handlers; each runs guarded, so an exception ends
// in the error box and the window carries on.
class TMainDialog : public QMainWindow
{
    Q_OBJECT

public:
    TMainDialog(ProgramValues &values, const MainDialogServices &services,
                QWidget *parent = nullptr);
    ~TMainDialog() override;

    // The About box that AboutQuorvid1Click shows; start-up creates it after this window.
    void setAboutDialog(TAboutDialog *about) { m_aboutDialog = about; }

    TSortGrid *SortGrid1() const { return m_sortGrid; }
    CellStore &Cells() const { return *m_cells; }
    QString StatusText() const;
    TOpenDialog &OpenDialog() const { return *m_openDialog; }

    // Shows a numbered warning in the status line at once, with the warning beep when the Sound
    // setting is on.
    void ShowErr(int code);

    // Loads the list file at path as Load does once its dialog has returned it: the list given
    // on the command line. Its errors go to the error box.
    void OpenList(const QByteArray &path);

public slots:
    void SelectFingerprints1Click();
    void Load1Click();
    void SaveFingerprints1Click();
    void SaveAsFingerprints1Click();
    void Exit1Click();
    void GenerateFingerprints1Click();
    void VerifyFingerprints1Click();
    void Clear1Click();
    void HomePage1Click();
    void TechSupport1Click();
    void Downloads1Click();
    void HelpTopics1Click();
    void Instructions1Click();
    void Norices1Click();
    void ShowLicense1Click();
    void AboutQuorvid1Click();
    void SortGrid1ColumnWidthsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Local files dropped on the window make a fresh list, as Select does with them chosen;
    // any other drop is refused. The files are only listed: the drop is always a copy.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createToolBar();
    void createGrid();
    void createStatusBar();
    void createMenus();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption,
                     void (TMainDialog::*handler)());
    void addSeparator(QMenu *menu, const char *name);
    QToolButton *addButton(const char *name, const char *picture, const QString &hint, int left,
                           void (TMainDialog::*handler)());
    void FormCreate();
    void applyColumnWidthRule(int availableWidth);
    void openDocument(const QByteArray &name);
    void openWebPage(const QByteArray &address);
    template <typename Body> void guard(Body &&body);

    ProgramValues &m_values;
    MainDialogServices m_services;
    CellStore *m_cells;
    std::unique_ptr<TOpenDialog> m_openDialog;
    std::unique_ptr<TSaveDialog> m_saveDialog;
    QWidget *m_panel2 = nullptr;
    QWidget *m_panel3 = nullptr;
    TSortGrid *m_sortGrid = nullptr;
    QLabel *m_statusText = nullptr;
    QAction *m_saveItem = nullptr;
    TAboutDialog *m_aboutDialog = nullptr;
    bool m_centred = false;
    bool m_dropTakesFiles = false; // the drag now over the window brings files to list
};
