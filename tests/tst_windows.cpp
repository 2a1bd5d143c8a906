// What only the Windows build meets: backslash and drive paths, the read-only attribute, hard
// links, names outside the ANSI code page, list names in the ANSI code page, file identity, the
// real registry, paths past MAX_PATH, and the programs' manifests.
// The window first: windows.h's macros would take the names of the shell's constants.
#include "support/WindowFixture.h"

#include "files/TextFileWriter.h"
#include "grid/CellStore.h"
#include "listfile/ListFile.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/WinText_win.h"
#include "fingerprints/Fingerprints.h"
#include "listfile/ListCommands.h"
#include "rows/ListRows.h"
#include "settings/SettingsStore.h"
#include "support/TestFiles.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <windows.h>

namespace {

// Runs the project's file, list, settings and window code against the real Windows. A test
// typically sets the scene through Win32 or Qt calls, lets the project's code work, then reads the
// outcome back by another route, so that an error shared by the project's own reader and writer
// would still show. Files live in the temporary folder m_dir, made anew by init(), and m_fs is the
// file system handed to the code under test. The registry tests work outside that folder on one
// key of the current user, so they delete it first. Some tests start other programs of the build,
// which must exist beforehand.
const QString Cyrillic = QStringLiteral("\u0444\u0430\u0439\u043b"); // not in code page 1252

// Gives the form the Win32 "W" calls take: backslashes and UTF-16. It adds no extended prefix, so
// it does not by itself make a long path usable.
std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Turns a thrown Exception into its message so that a test can compare it. An empty result means
// that none was thrown; exceptions of other types pass through to the caller.
QString errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is no test of its own but fills the table of rows for its namesake.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, and for a test with a table before each of its rows, so no row sees
    // the files of another.
    void init();
    void cleanupTestCase();

    void folderEndsAtEverySeparator_data();
    void folderEndsAtEverySeparator();
    void listThroughBackslashPath();
    void readOnlyFileIsRefused();
    void replaceKeepsAttributes();
    void hardLinkIsRewrittenInPlace();
    void namesOutsideAnsiCodePage();
    void listNameInAnsiCodePageLoads();
    void listInAnsiCodePageVerifies();
    void listFromCommandLine_data();
    void listFromCommandLine();
    void fileIdentity();
    void registryStoresSound();
    void numberSoundIsRefused();
    void longPathsInExtendedForm_data();
    void longPathsInExtendedForm();
    void longPathThroughCheckAndWindow();
    void programsCarryTheirManifest_data();
    void programsCarryTheirManifest();

private:
    // Only joins the name to the temporary folder, with a forward slash; the file need not exist.
    // Tests that need backslashes convert the result themselves.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The same path as the byte string that the project's file and list functions take.
    QByteArray bytes(const QString &name) const { return pathFromText(path(name)); }

    // Held by pointer because each init() puts a new folder in the place of the old one.
    std::unique_ptr<QTemporaryDir> m_dir;
    NativeFileSystem m_fs;
};

void TestWindows::init()
{
    // Assigning destroys the previous QTemporaryDir, and its destructor removes that folder with
    // what the last test left in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The registry outlives the temporary folder, so the key is removed here. The result is not
// checked: the key may not be there at all.
void TestWindows::cleanupTestCase()
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kelmaris");
}

// The expected folder keeps its closing separator, so that folder plus name is a path again. The
// cut comes after the last backslash or slash, whichever stands later: "a\b/c\d" gives "a\b/c\".
void TestWindows::folderEndsAtEverySeparator_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");
    QTest::addRow("backslashes") << QByteArray("C:\\lists\\week.fpt") << QByteArray("C:\\lists\\");
    QTest::addRow("slashes") << QByteArray("D:/copy/week.fpt") << QByteArray("D:/copy/");
    QTest::addRow("both, the last counts") << QByteArray("a\\b/c\\d") << QByteArray("a\\b/c\\");
    // "C:week.fpt" means the current folder of drive C, not its root. The folder must therefore
    // stay "C:"; a backslash added here would name another place.
    QTest::addRow("drive without folder") << QByteArray("C:week.fpt") << QByteArray("C:");
    QTest::addRow("share") << QByteArray("\\\\server\\share\\x")
                           << QByteArray("\\\\server\\share\\");
    QTest::addRow("bare name") << QByteArray("week.fpt") << QByteArray();
    // With nothing behind the last separator, the path is its own folder.
    QTest::addRow("ends in a backslash") << QByteArray("C:\\data\\") << QByteArray("C:\\data\\");
}

void TestWindows::folderEndsAtEverySeparator()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);
    QCOMPARE(folderOf(path), folder);
}

void TestWindows::listThroughBackslashPath()
{
    writeFile(path(QStringLiteral("report.doc")), "text");
    // Backslashes on purpose: path() alone gives slashes, and folderOf() is to meet the native
    // form here.
    const QByteArray list =
        pathFromText(QDir::toNativeSeparators(path(QStringLiteral("week.fpt"))));
    ListRows rows;
    // The folders of these rows differ from the list's and need not exist. Saving drops everything
    // up to the last separator or drive colon, so "D:other.doc" is written as "other.doc".
    rows.append({}, "AA", "C:\\data\\sub\\report.doc");
    rows.append({}, "BB", "D:other.doc");
    WriteListFile(rows, list, m_fs);
    QCOMPARE(readFile(list), QByteArray("AA+report.doc\r\nBB+other.doc\r\n"));

    ListRows loaded;
    ReadListFile(loaded, list, m_fs);
    const QByteArray folder = folderOf(list);
    QVERIFY(folder.endsWith('\\'));
    // Loading puts the list's own folder before each bare name, so the rows now point beside the
    // list and no longer to C:\data\sub or D:.
    QCOMPARE(loaded.cell(0, FileNameColumn).toByteArray(), folder + "report.doc");
    // No such file exists in the folder; the row is loaded all the same.
    QCOMPARE(loaded.cell(1, FileNameColumn).toByteArray(), folder + "other.doc");
    QCOMPARE(readFile(loaded.cell(0, FileNameColumn).toByteArray()), QByteArray("text"));
}

void TestWindows::readOnlyFileIsRefused()
{
    const QString target = path(QStringLiteral("list.fpt"));
    writeFile(target, "previous");
    QVERIFY(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    // The writer's whole life is inside the call, so the test holds whether the refusal comes on
    // opening, writing or committing.
    const QString message = errorOf([&] {
        TextFileWriter file(pathFromText(target), m_fs);
        file.write("new");
        file.commit();
    });
    QCOMPARE(message, QStringLiteral("File access denied"));
    QCOMPARE(readFile(target), QByteArray("previous"));
    // The folder must hold the list alone. Hidden files are asked for too, since a temporary left
    // behind might be one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("list.fpt")});
    ::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void TestWindows::replaceKeepsAttributes()
{
    const QString target = path(QStringLiteral("list.fpt"));
    // The old text is longer so that a write over it without cutting the file would show: its tail
    // would follow "new".
    writeFile(target, "previous text, longer than the new");
    QVERIFY(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
    {
        TextFileWriter file(pathFromText(target), m_fs);
        // Pins down which way the writer takes. When a new file takes the old one's place, the
        // attributes have to be carried over, which is what the check below is about.
        QVERIFY(!file.rewritesInPlace());
        file.write("new");
        file.commit();
    }
    QCOMPARE(readFile(target), QByteArray("new"));
    const DWORD attributes = ::GetFileAttributesW(wide(target).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the test for the hidden bit, so it
    // is ruled out first.
    QVERIFY(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN));
    // No temporary is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("list.fpt")});
}

// Both names belong to one file. Putting a new file under the first name would leave the second
// with the old text, so the writer has to change the existing file's content instead.
void TestWindows::hardLinkIsRewrittenInPlace()
{
    const QString target = path(QStringLiteral("list.fpt"));
    const QString second = path(QStringLiteral("second name.fpt"));
    writeFile(target, "previous");
    QVERIFY(::CreateHardLinkW(wide(second).c_str(), wide(target).c_str(), nullptr));
    {
        TextFileWriter file(pathFromText(target), m_fs);
        QVERIFY(file.rewritesInPlace());
        file.write("new text");
        file.commit();
    }
    QCOMPARE(readFile(target), QByteArray("new text"));
    QCOMPARE(readFile(second), QByteArray("new text"));
}

void TestWindows::namesOutsideAnsiCodePage()
{
    // Written and read through the wide functions: the name never passes the ANSI code page.
    const QString name = Cyrillic + QStringLiteral(" J\u00fcrgen.txt");
    const QByteArray utf8 = bytes(name);
    {
        TextFileWriter file(utf8, m_fs);
        file.write("inside");
        file.commit();
    }
    // Opened through Qt, not m_fs: a name garbled the same way on writing and reading would
    // otherwise go unnoticed.
    QFile written(path(name));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("inside"));

    // Listed as UTF-8, and a list keeps the name whole.
    std::vector<FileSystem::FolderEntry> entries;
    QCOMPARE(
        m_fs.listFolder(pathFromText(m_dir->path()), entries, FileSystem::EntryDetail::WithStatus),
        0);
    // Exactly one entry: neither "." and ".." nor a leftover temporary is reported.
    QCOMPARE(entries.size(), size_t(1));
    // The entry holds the bare name, without the folder.
    QCOMPARE(entries[0].name, name.toUtf8());
    QCOMPARE(entries[0].statusError, 0);
    QVERIFY(entries[0].status.regular);

    const QByteArray list = bytes(QStringLiteral("list.fpt"));
    ListRows rows;
    rows.append({}, "AA", utf8);
    WriteListFile(rows, list, m_fs);
    QCOMPARE(readFile(list), "AA+" + name.toUtf8() + "\r\n");
    ListRows loaded;
    ReadListFile(loaded, list, m_fs);
    QCOMPARE(loaded.cell(0, FileNameColumn).toByteArray(), utf8);
    QCOMPARE(textOfPath(loaded.cell(0, FileNameColumn).toByteArray()), path(name));
}

void TestWindows::listNameInAnsiCodePageLoads()
{
    // The byte FC stands for "ü" in code page 1252; under another code page the same list could
    // name another file.
    if (::GetACP() != 1252)
        QSKIP("the ANSI code page here is not 1252");
    // A list of an older program names "Jürgen.txt" in code page 1252: one byte FC.
    writeFile(path(QStringLiteral("J\u00fcrgen.txt")), "old");
    const QByteArray list = bytes(QStringLiteral("old.fpt"));
    writeFile(list, "AA+J\xFCrgen.txt\r\n");
    ListRows loaded;
    ReadListFile(loaded, list, m_fs);
    const QByteArray cell = loaded.cell(0, FileNameColumn).toByteArray();
    // The cell keeps the raw byte FC instead of converting it to UTF-8. FC followed by "r" is not
    // valid UTF-8, and textOfPath() below still arrives at the "ü".
    QVERIFY(cell.endsWith("J\xFCrgen.txt"));
    QCOMPARE(textOfPath(cell), path(QStringLiteral("J\u00fcrgen.txt")));
    QCOMPARE(readFile(cell), QByteArray("old"));
    // Saved again, the row keeps its bytes.
    WriteListFile(loaded, list, m_fs);
    QCOMPARE(readFile(list), QByteArray("AA+J\xFCrgen.txt\r\n"));
}

void TestWindows::listFromCommandLine_data()
{
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QStringList>("arguments"); // before the list's path; "-" for its name alone
    QTest::addRow("a name outside the ANSI code page")
        << QStringLiteral("\u0441\u043f\u0438\u0441\u043a\u0438.fpt") << QStringList();
    // -reverse is one of Qt's own options and mirrors the layout. Behind "--" it must be taken as
    // a file name, while -platform before it still goes to Qt.
    QTest::addRow("after --, a name Qt would take for its own")
        << QStringLiteral("-reverse") << QStringList{QStringLiteral("-platform"),
                                                     QStringLiteral("offscreen"),
                                                     QStringLiteral("--"), QStringLiteral("-")};
}

void TestWindows::listFromCommandLine()
{
    QFETCH(QString, listName);
    QFETCH(QStringList, arguments);
    writeFile(path(QStringLiteral("a.txt")), "x");
    QFile list(path(listName)); // through Qt's wide calls: the name never meets the ANSI code page
    QVERIFY(list.open(QIODevice::WriteOnly));
    QVERIFY(list.write("AA:BB+a.txt\r\n") > 0);
    // Closed so that the text has reached the file before the other process reads it.
    list.close();
    // The name has to go in bare: a full path would begin with the drive and no longer look like
    // an option. The probe finds it because its working folder is set to m_dir below.
    if (arguments.endsWith(QStringLiteral("-")))
        arguments.last() = listName; // relative to the working folder
    else
        arguments.append(QDir::toNativeSeparators(path(listName)));

    // A process of its own is needed, since Qt takes its options from the command line when the
    // application object is built, and this test's has long been running.
    QProcess probe;
    // Starts from the full environment and adds one variable; an environment with that variable
    // alone would lack PATH and the rest of what the probe inherits.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString output = path(QStringLiteral("probe.txt"));
    environment.insert(QStringLiteral("QUORVID_PROBE_OUTPUT"), output);
    probe.setProcessEnvironment(environment);
    probe.setWorkingDirectory(m_dir->path());
    // The build must define QUORVID_ARGUMENTS_PROBE as a quoted string, as QStringLiteral takes
    // only a literal.
    probe.start(QStringLiteral(QUORVID_ARGUMENTS_PROBE), arguments);
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    // Qt took its options but not the list's name; the one row names the file beside the list.
    const QList<QByteArray> lines = readFile(output).split('\n');
    // Two lines, each ended by a newline, split into three parts, the last one empty. A second row
    // would make it four.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QByteArray("mirrored no"));
    QVERIFY2(lines.at(1).startsWith("row ") && lines.at(1).endsWith("a.txt"), lines.at(1));
    // mid(4) skips "row ", leaving the path; reading the file through it proves that it leads to
    // the right place.
    QCOMPARE(readFile(lines.at(1).mid(4)), QByteArray("x"));
}

// A list of an older program names its files in code page 1252; the files lie there under their
// Unicode names. Load and Verify find every one, and see the one that changed.
void TestWindows::listInAnsiCodePageVerifies()
{
    if (::GetACP() != 1252)
        QSKIP("the ANSI code page here is not 1252");
    // The fingerprint of a file that holds "hello". The list claims it for all four files, though
    // the last is written with "changed", so exactly that one must fail.
    const QByteArray hello = "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92";
    // "Stra\xDF" is closed before "e.txt" because "e" is a hex digit and would be read as part of
    // the escape. In the other names a character that is no hex digit ends it.
    const QList<std::pair<QString, QByteArray>> names{
        {QStringLiteral("\u00e9t\u00e9.txt"), "\xE9t\xE9.txt"},
        {QStringLiteral("J\u00fcrgen.txt"), "J\xFCrgen.txt"},
        {QStringLiteral("Stra\u00dfe.txt"), "Stra\xDF" "e.txt"},
        {QStringLiteral("\u20ac.txt"), "\x80.txt"},
    };
    QByteArray list;
    for (const auto &[name, ansi] : names) {
        writeFile(path(name), name == names.last().first ? "changed" : "hello");
        list += hello + '+' + ansi + "\r\n";
    }
    const QByteArray listPath = bytes(QStringLiteral("old.fpt"));
    writeFile(listPath, list);

    CellStore cells;
    cells.Clear();
    // The grid starts with the header and one blank row. After loading it must have 5 rows, the
    // header and four files, so the blank one may not remain as an extra.
    cells.SetRowCount(2);
    WriteHeaderRow(cells);
    ReadListIntoGrid(cells, listPath, m_fs);
    int warnings = 0;
    VerifyFingerprints(cells, [&](int) { ++warnings; });
    QCOMPARE(cells.RowCount(), 5);
    // Cells() takes the column first, then the row, the reverse of ListRows::cell(). Row 0 is the
    // header.
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(cells.Cells(0, row), QByteArray("OK"));
    QCOMPARE(cells.Cells(0, 4), QByteArray("NOK"));
    QCOMPARE(warnings, 1);
}

void TestWindows::fileIdentity()
{
    const QString first = path(QStringLiteral("first.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    writeFile(first, "1");
    writeFile(other, "2");
    QVERIFY(::CreateHardLinkW(wide(link).c_str(), wide(first).c_str(), nullptr));

    using Identity = std::pair<quint64, quint64>;
    // A failed query yields the pair 0, 0. Two failures would thus compare equal, which is why the
    // first identity is checked for a nonzero node before it is used.
    auto identity = [this](const QString &path) {
        FileSystem::Status status;
        return m_fs.pathStatus(pathFromText(path), status) == 0
                   ? Identity{status.device, status.node}
                   : Identity{};
    };
    const Identity id = identity(first);
    QVERIFY(id.second != 0);
    QCOMPARE(identity(QDir::toNativeSeparators(first)), id);
    // Windows does not tell upper from lower case in names here, so one file must keep one
    // identity under both spellings.
    QCOMPARE(identity(first.toUpper()), id);
    QCOMPARE(identity(link), id);
    QVERIFY(!(identity(other) == id));
    QVERIFY(!(identity(m_dir->path()) == id));

    FileSystem::Status status;
    QCOMPARE(m_fs.pathStatus(bytes(QStringLiteral("missing")), status), -ENOENT);
    // Windows has separate error codes for a missing file and a missing folder on the way; both
    // must come out as -ENOENT.
    QCOMPARE(m_fs.pathStatus(bytes(QStringLiteral("no folder/missing")), status), -ENOENT);
    QCOMPARE(m_fs.pathStatus(pathFromText(m_dir->path()), status), 0);
    QVERIFY(status.folder && !status.regular);
}

void TestWindows::registryStoresSound()
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kelmaris");
    writeFile(path(QStringLiteral("Quorvid.dat")), "[Settings]\r\nSound=1\r\n");
    const QByteArray folder = pathFromText(m_dir->path()) + '/';
    const std::unique_ptr<Registry> registry = nativeRegistry();
    QVERIFY(registry);
    {
        SettingsStore store(*registry, m_fs, folder);
        QVERIFY(store.LoadSound()); // the first start seeds the registry from the file
    }
    HKEY key = nullptr;
    // Read back with the plain Win32 calls, so that the key's place and the value's type are
    // checked without the project's Registry class.
    QCOMPARE(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelmaris\\Quorvid\\Settings", 0,
                             KEY_READ, &key),
             LSTATUS(ERROR_SUCCESS));
    char data[8] = {};
    DWORD type = 0;
    DWORD size = sizeof data;
    QCOMPARE(
        ::RegQueryValueExA(key, "Sound", nullptr, &type, reinterpret_cast<BYTE *>(data), &size),
        LSTATUS(ERROR_SUCCESS));
    ::RegCloseKey(key);
    QCOMPARE(type, DWORD(REG_SZ));
    // The stored size counts the closing zero, so "1" takes two bytes. The length 2 is given
    // because QByteArray would otherwise stop at that zero.
    QCOMPARE(QByteArray(data, int(size)), QByteArray("1\0", 2));

    // From then on the registry counts, not the file.
    writeFile(path(QStringLiteral("Quorvid.dat")), "[Settings]\r\nSound=0\r\n");
    // A new store, so the answer cannot be one the first store remembered. The file now says 0;
    // the true result can come only from the registry.
    SettingsStore later(*registry, m_fs, folder);
    QVERIFY(later.LoadSound());
}

void TestWindows::numberSoundIsRefused()
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kelmaris");
    HKEY key = nullptr;
    // Creates the missing keys on the way as well, which the deletion above makes necessary.
    QCOMPARE(::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelmaris\\Quorvid\\Settings", 0,
                               nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             LSTATUS(ERROR_SUCCESS));
    // The store writes Sound as text; here the same name holds a number, which must be reported
    // and not converted.
    const DWORD one = 1;
    ::RegSetValueExA(key, "Sound", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one);
    ::RegCloseKey(key);

    const std::unique_ptr<Registry> registry = nativeRegistry();
    QVERIFY(registry);
    SettingsStore store(*registry, m_fs, pathFromText(m_dir->path()) + '/');
    QCOMPARE(errorOf([&] { store.LoadSound(); }), QStringLiteral("Invalid data type for 'Sound'"));
}

namespace {

// A path of about 300 characters below root: folders of 10 characters each.
QString deepBelow(const QString &root)
{
    QString path = root;
    // Each round adds a slash and eight characters, the number padded to two digits so that the
    // step stays 9. A root of 50 characters takes 27 rounds and ends at 293.
    while (path.size() < 290)
        path += QStringLiteral("/folder%1").arg(path.size() % 100, 2, 10, QLatin1Char('0'));
    return path;
}

// Where the build puts a program of the project, seen from this test's folder.
QString builtProgram(const QString &relative)
{
    // The programs lie in folders beside this test's own: from C:/build/tests, "app/Quorvid.exe"
    // becomes C:/build/app/Quorvid.exe.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") +
                           relative);
}

} // namespace

void TestWindows::longPathsInExtendedForm_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("wide");
    // Thirty folders of 10 characters, backslash included, make 300, and "a.txt" brings it to 305,
    // well past MAX_PATH (260).
    QString names;
    while (names.size() < 300)
        names += QStringLiteral("folder789\\");
    names += QStringLiteral("a.txt");
    // The text sought occurs only at the end, so just the last folder goes. In dotted that folder
    // becomes "." instead, which resolves to this same shorter path.
    const QString shorter =
        QString(names).replace(QStringLiteral("folder789\\a.txt"), QStringLiteral("a.txt"));
    QString dotted =
        QString(names).replace(QStringLiteral("folder789\\a.txt"), QStringLiteral(".\\a.txt"));
    dotted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QTest::addRow("a short path stays") << "C:\\data\\a.txt"
                                        << "C:\\data\\a.txt";
    QTest::addRow("a short share stays") << "\\\\server\\share\\a.txt"
                                         << "\\\\server\\share\\a.txt";
    QTest::addRow("a long path on a drive") << "C:\\" + names << "\\\\?\\C:\\" + names;
    QTest::addRow("a long path with slashes, . and ..")
        << "C:/x/../" + dotted << "\\\\?\\C:\\" + shorter;
    // For a share, "\\?\UNC\" takes the place of the two leading backslashes; it is not simply put
    // before them.
    QTest::addRow("a long path on a share")
        << "\\\\server\\share\\" + names << "\\\\?\\UNC\\server\\share\\" + names;
    // A second prefix would spoil the path, so this one must come back unchanged.
    QTest::addRow("already extended") << "\\\\?\\C:\\" + names << "\\\\?\\C:\\" + names;
}

void TestWindows::longPathsInExtendedForm()
{
    QFETCH(QString, path);
    QFETCH(QString, wide);
    // Here wide is the fetched column, which hides the helper function of that name.
    QCOMPARE(QString::fromStdWString(widePath(pathFromText(path))), wide);
}

void TestWindows::longPathThroughCheckAndWindow()
{
    const QString folder = deepBelow(m_dir->path());
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir::toNativeSeparators(folder + QStringLiteral("/hello.txt"));
    const QString list = QDir::toNativeSeparators(folder + QStringLiteral("/week.fpt"));
    // Makes sure of the premise: with a shorter path the rest could pass without ever meeting the
    // limit.
    QVERIFY(file.size() > 300);
    writeFile(pathFromText(file), "hello");

    // quorvid-check writes the list there and verifies it.
    QProcess check;
    check.setProgram(builtProgram(QStringLiteral("check/quorvid-check.exe")));
    check.setArguments({QStringLiteral("--create"), list, file});
    check.start();
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(readFile(pathFromText(list)),
             QByteArray("5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92+hello.txt\r\n"));
    // The same QProcess is started again and keeps its program; without --create it verifies the
    // list it has just written.
    check.setArguments({list});
    check.start();
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitCode(), 0);

    // The window loads and verifies it.
    WindowFixture fx;
    const std::unique_ptr<TMainDialog> window = fx.makeWindow();
    // Lays the answer ready for the file dialog, so it must come before Load1Click() asks for it.
    fx.chooser.answer({pathFromText(list)});
    window->Load1Click();
    window->VerifyFingerprints1Click();
    QCOMPARE(window->Cells().Cells(FileNameColumn, 1), pathFromText(file));
    QCOMPARE(window->Cells().Cells(StatusColumn, 1), QByteArray("OK"));
    QVERIFY(fx.errorBox.shown.isEmpty());
}

void TestWindows::programsCarryTheirManifest_data()
{
    QTest::addColumn<QString>("program");
    QTest::addRow("Quorvid") << builtProgram(QStringLiteral("app/Quorvid.exe"));
    QTest::addRow("quorvid-check") << builtProgram(QStringLiteral("check/quorvid-check.exe"));
}

void TestWindows::programsCarryTheirManifest()
{
    QFETCH(QString, program);
    // The manifest as Windows reads it: resource 1 of the kind RT_MANIFEST.
    const HMODULE module = ::LoadLibraryExW(
        wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY2(module, qPrintable(program));
    QByteArray manifest;
    // LockResource() points into the loaded module. QByteArray copies the bytes, so they outlast
    // FreeLibrary() below. If the resource is missing, manifest stays empty and the next check
    // fails.
    if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST))
        if (const HGLOBAL loaded = ::LoadResource(module, found))
            manifest = QByteArray(static_cast<const char *>(::LockResource(loaded)),
                                  qsizetype(::SizeofResource(module, found)));
    ::FreeLibrary(module);
    QVERIFY2(!manifest.isEmpty(), "no manifest");

    // Filed under the element's name without its namespace. The Windows settings are spread over
    // several namespaces with a common beginning, which is why the loop compares only that
    // beginning.
    QMap<QString, QString> settings;
    QString commonControls;
    QString executionLevel;
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // The manifest may carry an assemblyIdentity for the program itself too; only the one
        // naming the common controls gives the version wanted.
        if (xml.name() == QLatin1String("assemblyIdentity") &&
            attributes.value(QLatin1String("name")) ==
                QLatin1String("Microsoft.Windows.Common-Controls"))
            commonControls = attributes.value(QLatin1String("version")).toString();
        else if (xml.name() == QLatin1String("requestedExecutionLevel"))
            executionLevel = attributes.value(QLatin1String("level")).toString();
        else if (xml.namespaceUri().startsWith(QLatin1String("http://schemas.microsoft.com/SMI/")))
            settings[xml.name().toString()] = xml.readElementText();
    }
    // Broken XML ends the loop as the proper end does, so the error is asked for before the
    // collected values are trusted.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(settings.value(QStringLiteral("longPathAware")), QStringLiteral("true"));
    // Only the beginning is compared, since the value may be a list in which further modes follow
    // as fallbacks.
    QVERIFY2(
        settings.value(QStringLiteral("dpiAwareness")).startsWith(QLatin1String("PerMonitorV2")),
        qPrintable(settings.value(QStringLiteral("dpiAwareness"))));
    // The older setting, for Windows versions that do not know dpiAwareness.
    QCOMPARE(settings.value(QStringLiteral("dpiAware")), QStringLiteral("true/pm"));
    QCOMPARE(commonControls, QStringLiteral("6.0.0.0"));
    // asInvoker starts the program with its caller's rights, without a prompt for elevation.
    QCOMPARE(executionLevel, QStringLiteral("asInvoker"));
}

// Builds the application object that the window test needs. The .moc file is included because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
