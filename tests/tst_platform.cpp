/*
 * Tests the layer between the program and the desktop: the error box around event handlers, file
 * filters, open and save dialogs, path splitting and the handing over of documents to the
 * desktop's opener. Some dialog tests use a fake chooser that answers at once and keeps the
 * requests, so they check what enters and leaves a dialog object. Others open the real Qt dialog,
 * whose call blocks, so whatever is to happen in it has to be scheduled through whenModal
 * beforehand and must end by closing it. Tables feed the test of the same name, one run per row.
 */
#include "platform/PathText.h"
#include "platform/ErrorBox.h"
#include "platform/FileDialogs.h"
#include "platform/ProgramPath.h"
#include "platform/Shell.h"
#include "support/FakeChooser.h"
#include "support/Fakes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

// Qt Test runs the private slots in the order of declaration. A slot ending in _data is no test of
// its own: it fills the table for its namesake just before that one runs. A new test has to be
// declared among these slots, or it is not run.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void guardedShowsEscapingExceptions_data();
    void guardedShowsEscapingExceptions();
    void guardedPassesQuietHandlers();
    void nameFilters_data();
    void nameFilters();
    void openDialogKeepsLastFiles();
    void saveDialogReturnsChosenPath();
    void pathMustExist_data();
    void pathMustExist();
    void realDialogListsByFilter_data();
    void realDialogListsByFilter();
    void realSaveDialogRefusesMissingFolder();
    void dialogSaysWhatItLeavesOut();
    void folderOfPath_data();
    void folderOfPath();
    void programFolderIsTheExecutablesFolder();
    void desktopShellHandsOverToTheDesktop_data();
    void desktopShellHandsOverToTheDesktop();
};

// A table cell cannot hold an exception, so kind picks the throw by number. The thrown texts "File
// not found" and "bad index" carry no full stop while the expected ones do, so guarded has to add
// it.
void TestPlatform::guardedShowsEscapingExceptions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::addRow("own exception") << 0 << "File not found.";
    // What std::bad_alloc says of itself differs between standard libraries, so this row wants a
    // fixed text and not the exception's what().
    QTest::addRow("out of memory") << 1 << "Out of memory.";
    QTest::addRow("standard exception") << 2 << "bad index.";
    // The test throws the int 42 here, which has no message and no base class: nothing but a
    // catch-all handler can stop it.
    QTest::addRow("anything else") << 3 << "Unknown exception.";
}

// The handler runs inside guarded with a box that records texts instead of showing them. An
// exception that got out of guarded would end the test before the comparisons are reached.
void TestPlatform::guardedShowsEscapingExceptions()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    RecordingErrorBox box;
    bool after = false;
    guarded(box, [&] {
        switch (kind) {
        case 0:
            throw Exception(QStringLiteral("File not found"));
        case 1:
            throw std::bad_alloc();
        case 2:
            throw std::out_of_range("bad index");
        default:
            throw 42;
        }
        after = true;
    });
    // Comparing the whole list with a single text also proves that one exception brings up one
    // box, not several.
    QCOMPARE(box.shown, QStringList{expected});
    QVERIFY(!after);
}

// The counter tells a handler that was skipped (0) or repeated (2) from one that ran once.
void TestPlatform::guardedPassesQuietHandlers()
{
    RecordingErrorBox box;
    int runs = 0;
    guarded(box, [&] { ++runs; });
    QCOMPARE(runs, 1);
    QVERIFY(box.shown.isEmpty());
}

// A filter is a chain of "description|patterns|" pairs; the result has one Qt entry "description
// (patterns)" per pair, in the same order.
void TestPlatform::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("empty filter shows every file") << "" << QStringList();
    QTest::addRow("one pair closed by |")
        << "Fingerprint lists|*.fpt|" << QStringList{"Fingerprint lists (*.fpt)"};
    QTest::addRow("two pairs in order")
        << "Lists|*.fpt|All files|*|" << QStringList{"Lists (*.fpt)", "All files (*)"};
    // Semicolons part the patterns on the way in, blanks on the way out: "*.txt;*.md" becomes
    // "(*.txt *.md)".
    QTest::addRow("several patterns of one pair")
        << "Texts|*.txt;*.md|" << QStringList{"Texts (*.txt *.md)"};
    QTest::addRow("a lone | from an empty value") << "|" << QStringList();
    // To Qt "*.*" means a name with a dot in it, hence the change to "*". It is made pattern by
    // pattern: "*.fpt;*.*" turns into "*.fpt *".
    QTest::addRow("*.* is every name")
        << "All files|*.*|Lists|*.fpt;*.*|" << QStringList{"All files (*)", "Lists (*.fpt *)"};
    QTest::addRow("*.* in the description stays")
        << "All files (*.*)|*.*|" << QStringList{"All files (*.*) (*)"};
    // The change needs a pattern that is "*.*" as a whole. A plain search and replace of these
    // three characters would spoil "*.*x" and "x*.*".
    QTest::addRow("other dotted patterns stay as written")
        << "Some|*.*x;a.*;*.;x*.*|" << QStringList{"Some (*.*x a.* *. x*.*)"};
    QTest::addRow("description without pattern is dropped")
        << "Lists|*.fpt|Orphan|" << QStringList{"Lists (*.fpt)"};
}

void TestPlatform::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(qtNameFilters(filter), expected);
}

// One dialog object is shown twice, because the second showing depends on what the first left
// behind. The filter arrives at the chooser still in its "|" form, so turning it into Qt's form is
// the chooser's work, not the dialog object's.
void TestPlatform::openDialogKeepsLastFiles()
{
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    QVERIFY(dialog.Files.isEmpty());

    chooser.answer({"/data/a.bin", "/data/b.bin"});
    dialog.Filter = QStringLiteral("Lists|*.fpt|");
    dialog.Title = QStringLiteral("Pick");
    dialog.Options = TOpenOptions(ofAllowMultiSelect) | ofFileMustExist;
    QVERIFY(dialog.Execute());
    QCOMPARE(dialog.Files, (QList<QByteArray>{"/data/a.bin", "/data/b.bin"}));
    QCOMPARE(chooser.requests.last().title, QStringLiteral("Pick"));
    QCOMPARE(chooser.requests.last().filter, QStringLiteral("Lists|*.fpt|"));
    QCOMPARE(chooser.requests.last().options, TOpenOptions(ofAllowMultiSelect) | ofFileMustExist);
    QCOMPARE(chooser.requests.last().kind, FileRequest::Open);

    // The next showing proposes the first file returned last, and a cancel empties the list.
    chooser.cancel();
    QVERIFY(!dialog.Execute());
    QCOMPARE(chooser.requests.last().fileName, QByteArray("/data/a.bin"));
    QVERIFY(dialog.Files.isEmpty());
}

// FileName is both the proposal and the result. Unlike the list of the open dialog it outlives a
// cancel, so a caller has to go by what Execute returns and not by whether a name is there.
void TestPlatform::saveDialogReturnsChosenPath()
{
    FakeChooser chooser;
    TSaveDialog dialog(chooser);
    dialog.FileName = "default.fpt";
    chooser.answer({"/lists/week.fpt"});
    QVERIFY(dialog.Execute());
    QCOMPARE(chooser.requests.last().fileName, QByteArray("default.fpt"));
    QCOMPARE(chooser.requests.last().kind, FileRequest::Save);
    QCOMPARE(dialog.FileName, QByteArray("/lists/week.fpt"));

    chooser.cancel();
    QVERIFY(!dialog.Execute());
    QCOMPARE(dialog.FileName, QByteArray("/lists/week.fpt"));
}

// Only the folder part is judged: "sub/list.fpt" is not there either, yet it passes because "sub"
// is.
void TestPlatform::pathMustExist_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("path"); // below a temporary folder that holds "sub/"
    QTest::addColumn<bool>("refused");
    const int mustExist = int(TOpenOptions(ofOverwritePrompt) | ofPathMustExist);
    QTest::addRow("folder exists") << mustExist << "sub/list.fpt" << false;
    QTest::addRow("folder missing") << mustExist << "gone/list.fpt" << true;
    QTest::addRow("folder of the folder missing") << mustExist << "gone/deeper/list.fpt" << true;
    // "sub/plain" is created as a file. A check for mere existence would let this row through; the
    // parent has to be a folder.
    QTest::addRow("a file in place of the folder") << mustExist << "sub/plain/list.fpt" << true;
    QTest::addRow("folder missing, option not set")
        << int(ofOverwritePrompt) << "gone/list.fpt" << false;
}

// Looks at one rule from two sides: through Execute, with the fake told to refuse as the dialog
// does, and directly through refuses() on the request that Execute sent. Both have to agree with
// the row.
void TestPlatform::pathMustExist()
{
    QFETCH(int, options);
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    QFile plain(dir.filePath(QStringLiteral("sub/plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QByteArray full = QFile::encodeName(dir.filePath(path));

    FakeChooser chooser;
    chooser.refuseLikeDialog = true;
    chooser.answer({full});
    TSaveDialog dialog(chooser);
    dialog.FileName = "default.fpt";
    dialog.Options = TOpenOptions(options);
    QCOMPARE(dialog.Execute(), !refused);
    QCOMPARE(chooser.requests.last().refuses(full, systemFileSystem()), refused);
    // A refused path never reaches the caller.
    QCOMPARE(dialog.FileName, refused ? QByteArray("default.fpt") : full);
}

namespace {

// Calls step with the modal widget of type T as soon as one is up, polling the event loop for
// at most five seconds.
template <typename T> void whenModal(std::function<void(T *)> step)
{
    // On the heap, because whenModal returns before the caller has opened its dialog. The lambda
    // holds copies of timer, deadline and step for the same reason. What step itself captures by
    // reference must live until the modal call is over.
    auto *timer = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, step] {
        // The cast gives null for a modal widget of another type, so a wait for a message box goes
        // on while only the file dialog is up.
        T *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!widget && !deadline.hasExpired())
            return;
        // Stopped before step is called: step may open another modal box, whose event loop would
        // deliver this timer again and run step twice. The timer is still inside its own signal
        // here, so it is deleted later and not at once.
        timer->stop();
        timer->deleteLater();
        if (widget)
            step(widget);
    });
    timer->start(10);
}

// The names that the dialog's file list shows, enabled, in its current folder.
QStringList listedNames(QFileDialog *dialog)
{
    QStringList names;
    // Found by the object name that Qt gives the view within its own dialog; a native dialog has
    // no such child. Without the view the result is empty, which a comparison then shows.
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view)
        return names;
    const QAbstractItemModel *model = view->model();
    // The model can hold other folders too, so rows are counted and fetched below the view's root
    // index, the folder on display.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (model->flags(index).testFlag(Qt::ItemIsEnabled))
            names << index.data().toString();
    }
    // The expected lists are written in sorted order; sorting here makes the comparison
    // independent of how the dialog orders its rows.
    names.sort();
    return names;
}

} // namespace

void TestPlatform::realDialogListsByFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("listed");
    QTest::addRow("*.* lists names without a dot")
        << "All files|*.*|" << QStringList{"All files"} << QStringList{"list.fpt", "noext"};
    QTest::addRow("*.fpt leaves the others out")
        << "Lists|*.fpt|" << QStringList{"Lists"} << QStringList{"list.fpt"};
    // Three types are offered, but only "list.fpt" is listed: the first type is in force at
    // opening. Were it the last, "noext" would show up as well.
    QTest::addRow("first of several types, in their order")
        << "Fingerprint lists|*.fpt;*.FPT|Text (*.txt)|*.txt|All files|*.*|"
        << QStringList{"Fingerprint lists", "Text (*.txt)", "All files"} << QStringList{"list.fpt"};
    QTest::addRow("no filter lists everything")
        << "" << QStringList() << QStringList{"list.fpt", "noext"};
}

// choose() returns only when the dialog has closed. The step is therefore scheduled first, gathers
// what it sees in local variables and rejects the dialog; the comparisons follow afterwards in the
// test itself.
void TestPlatform::realDialogListsByFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, types);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    for (const char *name : {"noext", "list.fpt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QStringList shown;
    QStringList shownTypes;
    bool typesLabelled = false;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        // The list of file types, when there is one, shows each description alone, without its
        // patterns.
        if (auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count() && combo->isVisible(); ++i)
                shownTypes << combo->itemText(i);
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileTypeLabel")))
            typesLabelled = label->isVisible();
        // The folder is read in the background: wait until the list is what it should be.
        auto *poll = new QTimer(dialog);
        const QDeadlineTimer deadline(5000);
        // This lambda outlives the step that connects it, so the step's own poll, dialog and
        // deadline are copied. The test's variables can be references, since choose() is still
        // running while the timer ticks.
        QObject::connect(poll, &QTimer::timeout, dialog, [&, poll, dialog, deadline] {
            shown = listedNames(dialog);
            // After five seconds the dialog is closed even with a wrong list, so a mistake ends in
            // a failed comparison and not in a test that hangs.
            if (shown == listed || deadline.hasExpired()) {
                poll->stop();
                dialog->reject();
            }
        });
        poll->start(10);
    });
    QtFileChooser chooser(nullptr, systemFileSystem());
    FileRequest request{FileRequest::Open, filter, QStringLiteral("Pick"),
                        QFile::encodeName(dir.filePath(QStringLiteral("list.fpt"))),
                        TOpenOptions(ofPathMustExist) | ofFileMustExist};
    // A rejected dialog gives no value, which is how a cancel reaches the caller.
    QVERIFY(!chooser.choose(request));
    QCOMPARE(shown, listed);
    // Without a filter there is no list of file types at all, not Qt's own "All Files (*)".
    QCOMPARE(shownTypes, types);
    QCOMPARE(typesLabelled, !types.isEmpty());
}

// Enters a path in a missing folder, closes the warning, then enters a good path in the same
// dialog. Only the second may come back from choose().
void TestPlatform::realSaveDialogRefusesMissingFolder()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone/list.fpt"));
    const QString present = dir.filePath(QStringLiteral("list.fpt"));

    QString warning;
    bool openAfterRefusal = false;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(missing);
        // Has to be scheduled before accept is invoked, since that call stays inside the warning's
        // event loop until somebody closes the box.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            warning = box->text();
            box->accept();
        });
        // As the Save button does; returns once the warning is closed.
        QMetaObject::invokeMethod(dialog, "accept");
        // Still visible means that the refusal left the dialog open for another try.
        openAfterRefusal = dialog->isVisible();
        edit->setText(present);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtFileChooser chooser(nullptr, systemFileSystem());
    FileRequest request{FileRequest::Save, QStringLiteral("Lists|*.fpt|"),
                        QStringLiteral("Save List As"), "default.fpt",
                        TOpenOptions(ofOverwritePrompt) | ofPathMustExist};
    const auto chosen = chooser.choose(request);
    QVERIFY(openAfterRefusal);
    QVERIFY2(warning.contains(QDir::toNativeSeparators(missing)) && warning.contains(QStringLiteral("Path does not exist")),
             qPrintable(warning));
    QVERIFY(chosen);
    // The dialog gives the system's own separators (a backslash on Windows).
    QCOMPARE(*chosen, QList<QByteArray>{pathFromText(QDir::toNativeSeparators(present))});
    // The missing folder must not have been created as a way of making the path valid.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

#ifndef Q_OS_WIN
namespace {

// Files and folders (a name ending in "/") made through POSIX calls, since a name may be no
// UTF-8, and removed the same way, which QTemporaryDir cannot do for such names.
class Entries
{
public:
    // Closing the -1 of a failed open fails too, so one comparison covers both calls. An entry
    // that could not be made is left out, and the caller has to notice by count().
    Entries(const QByteArray &folder, const QList<QByteArray> &names)
    {
        for (const QByteArray &name : names) {
            const QByteArray path = folder + '/' + name;
            const bool made =
                name.endsWith('/')
                    ? ::mkdir(path.constData(), 0700) == 0
                    : ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0600)) == 0;
            if (made)
                m_made.prepend(path);
        }
    }
    // Going from newest to oldest removes a file before the folder that was made ahead of it;
    // rmdir takes only empty folders.
    ~Entries()
    {
        for (const QByteArray &path : m_made)
            path.endsWith('/') ? ::rmdir(path.constData()) : ::unlink(path.constData());
    }
    // A copy would remove the same paths a second time when destroyed.
    Entries(const Entries &) = delete;
    Entries &operator=(const Entries &) = delete;

    qsizetype count() const { return m_made.size(); }

private:
    QList<QByteArray> m_made; // the last made first
};

} // namespace
#endif

void TestPlatform::dialogSaysWhatItLeavesOut()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: names that are no UTF-8");
#else
    // Both folders are declared before the entries and so destroyed after them: the odd names are
    // gone by the time QTemporaryDir clears up.
    QTemporaryDir withOdd;
    QTemporaryDir plain;
    const QByteArray folder = QFile::encodeName(withOdd.path());
    // Two names that are no UTF-8 (a Latin-1 "é", a folder with 0xFF); the others are UTF-8,
    // line break and DOS end-of-file byte included, and the dialog lists them.
    const Entries made(folder, {"caf\xE9.txt", "d\xFF/", "caf\xC3\xA9.txt", "cr\rname", "eof\x1A"});
    QCOMPARE(made.count(), 5);
    QCOMPARE(namesNotUtf8(systemFileSystem(), folder), 2);
    QCOMPARE(namesNotUtf8(systemFileSystem(), QFile::encodeName(plain.path())), 0);
    // A folder that is not there counts as 0, the same as one without odd names.
    QCOMPARE(namesNotUtf8(systemFileSystem(), folder + "/missing"), 0);

    QString said;
    // Starts as true so that the last check fails if the step never ran.
    bool saidInPlainFolder = true;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        auto *note = dialog->findChild<QLabel *>(QStringLiteral("unlistedNames"));
        QVERIFY(note);
        if (note->isVisibleTo(dialog))
            said = note->text();
        // As when the user goes to another folder.
        QMetaObject::invokeMethod(dialog, "directoryEntered", Q_ARG(QString, plain.path()));
        saidInPlainFolder = note->isVisibleTo(dialog);
        dialog->reject();
    });
    QtFileChooser chooser(nullptr, systemFileSystem());
    // "x.fpt" does not exist; its path is there to make the dialog start in the folder with the
    // odd names.
    FileRequest request{FileRequest::Open, QString(), QStringLiteral("Pick"), folder + "/x.fpt",
                        TOpenOptions(ofPathMustExist) | ofFileMustExist};
    QVERIFY(!chooser.choose(request));
    QCOMPARE(said,
             QStringLiteral("2 files in this folder are not listed: their names are not UTF-8."));
    QVERIFY(!saidInPlainFolder);
#endif
}

// The separator stays with the folder, so folder and name joined give the path again: "/lists/"
// and "week.fpt". For a bare name the folder is empty and the same sum holds.
void TestPlatform::folderOfPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");
    QTest::addRow("file in a folder") << QByteArray("/lists/week.fpt") << QByteArray("/lists/");
    QTest::addRow("bare name") << QByteArray("week.fpt") << QByteArray();
    QTest::addRow("folder only") << QByteArray("/data/sub/") << QByteArray("/data/sub/");
    QTest::addRow("root") << QByteArray("/x") << QByteArray("/");
}

void TestPlatform::folderOfPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);
    QCOMPARE(folderOf(path), folder);
}

void TestPlatform::programFolderIsTheExecutablesFolder()
{
    const QByteArray folder = programFolder();
    // nameStart gives the index where the last name begins. When the path ends in a separator no
    // name is left, and that index equals the length.
    QVERIFY(!folder.isEmpty() && nameStart(folder) == folder.size()); // ends with its separator
    QVERIFY(programFilePath().startsWith(folder));
    // One executable can be reached by several paths, so both sides are resolved through links
    // first.
    QCOMPARE(QFileInfo(textOfPath(programFilePath())).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

// The temporary program folder is not known until the test runs, so the rows write "<folder>" and
// the test puts the real path in.
void TestPlatform::desktopShellHandsOverToTheDesktop_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("opened");    // what the desktop's opener receives
    QTest::addColumn<QString>("directory"); // where it starts; empty: anywhere
    QTest::addRow("help opens the HTML help beside the program") << "help"
                                                                 << "<folder>Quorvid.html"
                                                                 << "";
    // The call names notepad.exe as the program, but the opener is to get the document alone, with
    // its full path.
    QTest::addRow("document in the program folder") << "document"
                                                    << "<folder>instruct.txt"
                                                    << "<folder>";
    QTest::addRow("web page") << "web"
                              << "https://www.kelmaris.example/support.html"
                              << "";
}

void TestPlatform::desktopShellHandsOverToTheDesktop()
{
#ifdef Q_OS_WIN
    QSKIP("the desktop's opener (xdg-open) is Linux's; Windows' shell opens through ShellExecute");
#else
    QFETCH(QString, call);
    QFETCH(QString, opened);
    QFETCH(QString, directory);

    // A stand-in for the desktop's opener, first on the PATH, that notes what it was given.
    QTemporaryDir bin;
    QTemporaryDir programDir;
    const QString note = bin.filePath(QStringLiteral("note"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // Line one of the note is the first argument, line two the working directory. The script
    // writes to a ".tmp" name and then renames it, so once the note exists it is complete.
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$PWD\" > '%1.tmp'\n"
                                "mv '%1.tmp' '%1'\n")
                     .arg(note)
                     .toUtf8());
    opener.close();
    QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    // The old PATH stays behind the new folder because the script itself needs mv from it.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);

    // Canonical, since the temporary folder may lie behind a link and the paths are compared as
    // text.
    const QString folder = QDir(programDir.path()).canonicalPath() + QLatin1Char('/');
    const QByteArray folderBytes = QFile::encodeName(folder);
    DesktopShell shell;
    if (call == QLatin1String("help"))
        shell.winHelp(folderBytes + "Quorvid.hlp", Shell::HELP_FINDER, 0);
    else if (call == QLatin1String("document"))
        shell.shellExecute("open", "notepad.exe", "instruct.txt", folderBytes,
                           Shell::SW_SHOWNORMAL);
    else
        shell.shellExecute("open", "https://www.kelmaris.example/support.html", {}, {},
                           Shell::SW_SHOWNORMAL);
    qputenv("PATH", oldPath);

    // The opener is a process of its own and may finish after the call has returned, hence the
    // repeated try.
    QTRY_VERIFY(QFile::exists(note));
    QFile noted(note);
    QVERIFY(noted.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(noted.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QString(opened).replace(QStringLiteral("<folder>"), folder));
    // Only the document row fixes a working directory; for the others any will do.
    if (!directory.isEmpty())
        QCOMPARE(QDir(lines.value(1)).canonicalPath() + QLatin1Char('/'),
                 QString(directory).replace(QStringLiteral("<folder>"), folder));
#endif
}

// The tests open widgets, so main() has to create a QApplication, as this macro does. The moc
// include below is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
