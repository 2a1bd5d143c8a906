#include "platform/ErrorBox.h"
#include "platform/FileDialogs.h"
#include "platform/ProgramPath.h"
#include "platform/Shell.h"
#include "support/FakeChooser.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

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
    void folderOfPath_data();
    void folderOfPath();
    void programFolderIsTheExecutablesFolder();
    void desktopShellHandsOverToTheDesktop_data();
    void desktopShellHandsOverToTheDesktop();
};

void TestPlatform::guardedShowsEscapingExceptions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::addRow("own exception") << 0 << "File not found.";
    QTest::addRow("out of memory") << 1 << "Out of memory.";
    QTest::addRow("standard exception") << 2 << "bad index.";
    QTest::addRow("anything else") << 3 << "Unknown exception.";
}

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
    QCOMPARE(box.shown, QStringList{expected});
    QVERIFY(!after);
}

void TestPlatform::guardedPassesQuietHandlers()
{
    RecordingErrorBox box;
    int runs = 0;
    guarded(box, [&] { ++runs; });
    QCOMPARE(runs, 1);
    QVERIFY(box.shown.isEmpty());
}

void TestPlatform::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("empty filter shows every file") << "" << QStringList();
    QTest::addRow("one pair closed by |")
        << "Fingerprint lists|*.fpt|" << QStringList{"Fingerprint lists (*.fpt)"};
    QTest::addRow("two pairs in order")
        << "Lists|*.fpt|All files|*|" << QStringList{"Lists (*.fpt)", "All files (*)"};
    QTest::addRow("several patterns of one pair")
        << "Texts|*.txt;*.md|" << QStringList{"Texts (*.txt *.md)"};
    QTest::addRow("a lone | from an empty value") << "|" << QStringList();
    QTest::addRow("description without pattern is dropped")
        << "Lists|*.fpt|Orphan|" << QStringList{"Lists (*.fpt)"};
}

void TestPlatform::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(qtNameFilters(filter), expected);
}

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
    QVERIFY(folder.endsWith('/'));
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(programFilePath())).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

void TestPlatform::desktopShellHandsOverToTheDesktop_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("opened");    // what the desktop's opener receives
    QTest::addColumn<QString>("directory"); // where it starts; empty: anywhere
    QTest::addRow("help opens the HTML help beside the program") << "help"
                                                                 << "<folder>Quorvid.html"
                                                                 << "";
    QTest::addRow("document in the program folder") << "document"
                                                    << "<folder>instruct.txt"
                                                    << "<folder>";
    QTest::addRow("web page") << "web"
                              << "https://www.kelmaris.example/support.html"
                              << "";
}

void TestPlatform::desktopShellHandsOverToTheDesktop()
{
    QFETCH(QString, call);
    QFETCH(QString, opened);
    QFETCH(QString, directory);

    // A stand-in for the desktop's opener, first on the PATH, that notes what it was given.
    QTemporaryDir bin;
    QTemporaryDir programDir;
    const QString note = bin.filePath(QStringLiteral("note"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$PWD\" > '%1.tmp'\n"
                                "mv '%1.tmp' '%1'\n")
                     .arg(note)
                     .toUtf8());
    opener.close();
    QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);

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

    QTRY_VERIFY(QFile::exists(note));
    QFile noted(note);
    QVERIFY(noted.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(noted.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QString(opened).replace(QStringLiteral("<folder>"), folder));
    if (!directory.isEmpty())
        QCOMPARE(QDir(lines.value(1)).canonicalPath() + QLatin1Char('/'),
                 QString(directory).replace(QStringLiteral("<folder>"), folder));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
