/*
 * Runs a file-backed imitation of the Windows registry through Qt Test and checks both its answers
 * and the exact bytes of its REGEDIT4 text store. Most tests write through one FileRegistry, let
 * it go out of scope, then build a second on the same path, so that what the second knows must
 * have come from the file. The init slot gives each test and each data row a new temporary folder,
 * and the tests share no store. A callback passed to the registry decides whether the web
 * browser's key exists under HKEY_CLASSES_ROOT. Write errors come from a file system that fails on
 * request, and the link and desktop tests set up real files, links and environment variables.
 */
#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"
#include "winapi/FileRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Key = Registry::Key;

#ifndef EDQUOT
#define EDQUOT 122 // Linux's number for a full quota; Windows' C library has none
#endif

namespace {

// The path as the registry takes it, with single backslashes at run time. The hand-written stores
// below spell the same path out in their section headers, so the two have to change together.
const QByteArray ProgramKey = "Software\\Kelmaris\\Quorvid";

// Passed as the registry's question for a web browser, so that results do not depend on the
// desktop of the machine that runs the tests.
bool noHandler()
{
    return false;
}

} // namespace

// Qt Test finds the tests as private slots and runs them in the order declared. A slot ending in
// _data fills the table for the slot of the same name without that ending, which then runs once
// for each row and reads its columns with QFETCH.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name before each test function and, where there is a table,
    // before each of its rows.
    void init();

    void keysCreatedOpenedAndKept();
    void roundTripOfEachType_data();
    void roundTripOfEachType();
    void readsHandWrittenStore_data();
    void readsHandWrittenStore();
    void unparseableStoreKeptOnWrite();
    void writeLeavesNoTemporary();
    void failedWriteKeepsOldStore_data();
    void failedWriteKeepsOldStore();
    void storeInPlaceOfFolderIsNeverOverwritten();
    void lineEndsOfTheStoreKept_data();
    void lineEndsOfTheStoreKept();
    void namesReadBackAsWritten_data();
    void namesReadBackAsWritten();
    void unrepresentableNamesRefused_data();
    void unrepresentableNamesRefused();
    void writtenLineNeverTakenAsContinuation_data();
    void writtenLineNeverTakenAsContinuation();
    void randomRoundTrip_data();
    void randomRoundTrip();

    void defaultStorePath_data();
    void defaultStorePath();
    void browserKeyFollowsHandler();
    void desktopHttpHandler_data();
    void desktopHttpHandler();
    void storeThroughSymlinkStaysLink();
    void storeBehindLinkToNowhere_data();
    void storeBehindLinkToNowhere();
    void storeKeepsBytesOfConfigFolder();

private:
    // Lies one folder below the temporary one. Tests that write no store beforehand and do not
    // make that folder themselves also show that the first write creates it.
    QString storePath() const { return m_dir->filePath(QStringLiteral("Kelmaris/Quorvid.reg")); }

    // Owns the current folder. QTemporaryDir deletes its folder when destroyed, so replacing the
    // pointer clears what the test before left.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The real file system, for the tests that do not inject errors. It has no state that init
    // would have to reset.
    NativeFileSystem m_fs;
};

void TestRegistry::init()
{
    // The new folder is made before the old object is destroyed, so the two exist side by side for
    // a moment and cannot share a name.
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check in init makes Qt Test skip the test function, so no test runs without a
    // folder.
    QVERIFY(m_dir->isValid());
}

// The inner block ends the first registry before the second one is built. What holds after the
// block has therefore gone through the file, while the checks inside it are on the live object.
void TestRegistry::keysCreatedOpenedAndKept()
{
    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        // Opening does not create: the same path that fails here succeeds once createKey has made
        // it.
        QVERIFY(!registry.openKey(Registry::HkeyCurrentUser, ProgramKey,
                                  Registry::Access::KeyAllAccess));
        const auto program = registry.createKey(Registry::HkeyCurrentUser, ProgramKey);
        QVERIFY(program);
        // Creating the program's key makes its parents exist too.
        QVERIFY(registry.openKey(Registry::HkeyCurrentUser, "software\\KELMARIS",
                                 Registry::Access::KeyRead));
        // The parent may be a root or a handle from an earlier call. The name is then relative to
        // it, so this key is Software\Kelmaris\Quorvid\Settings.
        const auto settings = registry.createKey(*program, "Settings");
        QVERIFY(settings);
        QVERIFY(registry.setStringValue(*settings, "Sound", "1"));
        // At run time the name is a, two backslashes, b. The part between the backslashes is
        // empty, and a path with an empty part is refused.
        QVERIFY(!registry.createKey(*program, "a\\\\b"));
        // Closing ends the handle, not the key: the two calls after it must fail although the
        // value exists. The refused write of "0" is also why the second registry has to find "1".
        registry.closeKey(*settings);
        QVERIFY(!registry.queryValueInfo(*settings, "Sound"));
        QVERIFY(!registry.setStringValue(*settings, "Sound", "0"));
    }
    FileRegistry reread(storePath(), m_fs, noHandler);
    // The key was created as Settings and the value as Sound. The other spellings here check that
    // lookups ignore case after a reload too.
    const auto settings = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\settings",
                                         Registry::Access::KeyAllAccess);
    QVERIFY(settings);
    const auto info = reread.queryValueInfo(*settings, "SOUND");
    QVERIFY(info);
    QCOMPARE(info->type, quint32(Registry::RegSz));
    // The size counts the closing NUL: the character 1 and the NUL make 2 bytes.
    QCOMPARE(info->size, 2u);
    QCOMPARE(reread.queryValueData(*settings, "sound"), QByteArray("1\0", 2));
    QVERIFY(!reread.queryValueInfo(*settings, "Other"));
    // Roots are separate trees, so a path made under HKEY_CURRENT_USER is not found under another
    // root.
    QVERIFY(!reread.openKey(Registry::HkeyClassesRoot, ProgramKey, Registry::Access::KeyRead));
}

// Each row pairs a value's raw bytes with the spelling expected in the store. A type's short form
// is expected only where it can give back exactly the same bytes; otherwise the row expects a hex
// list that carries the type number.
void TestRegistry::roundTripOfEachType_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line"); // how the store file spells it

    QTest::addRow("REG_SZ") << QByteArray("Sound") << quint32(Registry::RegSz)
                            << QByteArray("1\0", 2) << QByteArray("\"Sound\"=\"1\"");
    // At run time the name is a\"b, and the data is the 8 characters C:\x "y" and a NUL, 9 bytes.
    // Each backslash and each quote gets a backslash before it in the file, in names as in data.
    QTest::addRow("REG_SZ with escapes")
        << QByteArray("a\\\"b") << quint32(Registry::RegSz) << QByteArray("C:\\x \"y\"\0", 9)
        << QByteArray("\"a\\\\\\\"b\"=\"C:\\\\x \\\"y\\\"\"");
    // A quoted string has to fit on one line, so a line feed in the data forces the hex form. The
    // 1 in hex(1) is the number of REG_SZ, which keeps the value a string when it is read back.
    QTest::addRow("REG_SZ with a line break")
        << QByteArray("n") << quint32(Registry::RegSz) << QByteArray("a\nb\0", 4)
        << QByteArray("\"n\"=hex(1):61,0a,62,00");
    // The quoted form implies a closing NUL. Written as "ab", these 2 bytes would come back as 3,
    // so the hex form is needed to keep the size.
    QTest::addRow("REG_SZ without its NUL") << QByteArray("n") << quint32(Registry::RegSz)
                                            << QByteArray("ab") << QByteArray("\"n\"=hex(1):61,62");
    // An empty string is still one byte, its NUL, and that is just what a pair of quotes with
    // nothing between them means.
    QTest::addRow("REG_SZ empty") << QByteArray("n") << quint32(Registry::RegSz)
                                  << QByteArray("\0", 1) << QByteArray("\"n\"=\"\"");
    // The value with the empty name is the key's default value, spelled as a bare @ without
    // quotes.
    QTest::addRow("default value") << QByteArray() << quint32(Registry::RegSz)
                                   << QByteArray("x\0", 2) << QByteArray("@=\"x\"");
    QTest::addRow("REG_EXPAND_SZ")
        << QByteArray("p") << quint32(Registry::RegExpandSz) << QByteArray("%HOME%\0", 7)
        << QByteArray("\"p\"=hex(2):25,48,4f,4d,45,25,00");
    // The bytes are little-endian and the text is a number: 1e 00 00 00 becomes 0000001e.
    QTest::addRow("REG_DWORD") << QByteArray("d") << quint32(Registry::RegDword)
                               << QByteArray("\x1e\0\0\0", 4) << QByteArray("\"d\"=dword:0000001e");
    // Bytes above 7f show that a signed char does not spill into its neighbours: ff fe fd fc,
    // lowest byte first, is fcfdfeff.
    QTest::addRow("REG_DWORD all bits")
        << QByteArray("d") << quint32(Registry::RegDword) << QByteArray("\xff\xfe\xfd\xfc")
        << QByteArray("\"d\"=dword:fcfdfeff");
    // The dword form always stands for 4 bytes. Data of another length with this type goes out as
    // hex(4), so that 3 bytes come back as 3.
    QTest::addRow("REG_DWORD of 3 bytes")
        << QByteArray("d") << quint32(Registry::RegDword) << QByteArray("\1\2\3")
        << QByteArray("\"d\"=hex(4):01,02,03");
    QTest::addRow("REG_BINARY") << QByteArray("b") << quint32(Registry::RegBinary)
                                << QByteArray("\0\xff\x10", 3) << QByteArray("\"b\"=hex:00,ff,10");
    // No bytes after the colon is a valid list of length 0. The size and data compared after the
    // reload tell it from a missing value.
    QTest::addRow("REG_BINARY empty") << QByteArray("b") << quint32(Registry::RegBinary)
                                      << QByteArray() << QByteArray("\"b\"=hex:");
    // The bytes 00 to c7 (0 to 199), far more than one line of the store takes.
    QByteArray long200;
    for (int i = 0; i < 200; ++i)
        long200 += char(i);
    // Only the first line is given. It has 8 characters up to the colon, 23 bytes of 3 characters
    // each and the backslash, 78 in all. The lines after it are checked by reading the value back.
    QTest::addRow("REG_BINARY over several lines")
        << QByteArray("b") << quint32(Registry::RegBinary) << long200
        << QByteArray(
               "\"b\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\");
    // Each string ends in a NUL and one more NUL ends the list, which makes 5 bytes for a and b.
    QTest::addRow("REG_MULTI_SZ") << QByteArray("m") << quint32(Registry::RegMultiSz)
                                  << QByteArray("a\0b\0\0", 5)
                                  << QByteArray("\"m\"=hex(7):61,00,62,00,00");
    // The type number in the parentheses is hexadecimal: REG_QWORD is 11, hence b.
    QTest::addRow("REG_QWORD") << QByteArray("q") << quint32(Registry::RegQword)
                               << QByteArray("\1\0\0\0\0\0\0\0", 8)
                               << QByteArray("\"q\"=hex(b):01,00,00,00,00,00,00,00");
}

// Checks both directions for a row: the spelling in the file, then the type, size and bytes that a
// new registry reads from it.
void TestRegistry::roundTripOfEachType()
{
    QFETCH(QByteArray, name);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, line);
    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        const auto key = registry.createKey(Registry::HkeyCurrentUser, ProgramKey);
        QVERIFY(key);
        QVERIFY(registry.setValue(*key, name, type, data));
        // A second value right behind the tested one. If a long hex list did not end where it
        // should, this line would be swallowed as part of it and the last check would fail.
        QVERIFY(registry.setStringValue(*key, "after", "z"));
    }
    const QByteArray text = readFile(storePath());
    QVERIFY2(text.startsWith("REGEDIT4\n"), text.constData());
    QVERIFY2(text.contains("\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid]\n"),
             text.constData());
    // The line feed in front ties the match to the start of a line, so the spelling cannot be
    // found in the middle of another value.
    QVERIFY2(text.contains('\n' + line), text.constData());

    FileRegistry reread(storePath(), m_fs, noHandler);
    const auto key =
        reread.openKey(Registry::HkeyCurrentUser, ProgramKey, Registry::Access::KeyRead);
    QVERIFY(key);
    const auto info = reread.queryValueInfo(*key, name);
    QVERIFY(info);
    QCOMPARE(info->type, type);
    QCOMPARE(info->size, quint32(data.size()));
    QCOMPARE(reread.queryValueData(*key, name), data);
    QCOMPARE(reread.queryValueData(*key, "after"), QByteArray("z\0", 2));
}

// Stores as a person or another program may leave them. The type RegNone marks the rows whose last
// line must not yield a value.
void TestRegistry::readsHandWrittenStore_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("type"); // RegNone: the value is not seen
    QTest::addColumn<QByteArray>("data");

    // Ends inside the Settings section, so whatever a row appends belongs to that key. The lines
    // end in CR LF while several rows append bare LF, so mixed line ends are read as well.
    const QByteArray head =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\r\n";
    QTest::addRow("CR LF store") << head + "\"Sound\"=\"1\"\r\n"
                                 << quint32(Registry::RegSz) << QByteArray("1\0", 2);
    // Case is ignored in names and kept in data: the string has to come back as 0x1F, and it stays
    // text although it looks like a number.
    QTest::addRow("key and value names in other case")
        << QByteArray("REGEDIT4\n[hkey_current_user\\SOFTWARE\\kelmaris\\quorvid\\settings]\n"
                      "\"SOUND\"=\"0x1F\"\n")
        << quint32(Registry::RegSz) << QByteArray("0x1F\0", 5);
    // Fewer than 8 digits are accepted, and so are blanks on both sides of the equals sign. The
    // number 1 gives the bytes 01 00 00 00.
    QTest::addRow("blanks around =") << head + "\"Sound\" = dword:1\n"
                                     << quint32(Registry::RegDword) << QByteArray("\1\0\0\0", 4);
    // One value on three lines: a backslash at the end joins the next line, whether CR LF or LF
    // follows it, and the blanks that indent the next line are ignored. The bytes 31, 32 and 00
    // are the string 12 and its NUL.
    QTest::addRow("hex list over lines") << head + "\"Sound\"=hex(2):31,\\\r\n  32,\\\n  00\n"
                                         << quint32(Registry::RegExpandSz) << QByteArray("12\0", 3);
    // Both lines name the same value, since case does not count, and the last one wins.
    QTest::addRow("later line overrides") << head + "\"Sound\"=\"1\"\n\"sound\"=\"0\"\n"
                                          << quint32(Registry::RegSz) << QByteArray("0\0", 2);
    // Cuts off the first 10 bytes, the 8 of REGEDIT4 and its CR LF. The store then starts with the
    // blank line before the section.
    QTest::addRow("no header line still read") << head.mid(10) + "\"Sound\"=\"1\"\n"
                                               << quint32(Registry::RegSz) << QByteArray("1\0", 2);
    // In the file this is a backslash followed by the letter n. The value is left out as a whole,
    // not read with the backslash dropped or turned into a line feed.
    QTest::addRow("unknown escape not understood") << head + "\"Sound\"=\"a\\nb\"\n"
                                                   << quint32(Registry::RegNone) << QByteArray();
    QTest::addRow("unterminated string not understood")
        << head + "\"Sound\"=\"1\n"
        << quint32(Registry::RegNone) << QByteArray();
    QTest::addRow("bad hex not understood") << head + "\"Sound\"=hex:1g\n"
                                            << quint32(Registry::RegNone) << QByteArray();
    // Nine digits. The number itself would fit in 32 bits, but a dword has 8 digits at most.
    QTest::addRow("dword too long not understood") << head + "\"Sound\"=dword:000000001\n"
                                                   << quint32(Registry::RegNone) << QByteArray();
    // In the REGEDIT4 format a lone dash asks for the value's deletion. Here it has to count as no
    // value at all.
    QTest::addRow("deletion not applied") << head + "\"Sound\"=-\n"
                                          << quint32(Registry::RegNone) << QByteArray();
    // A header with a dash does not open a section, so the value line below it belongs to no key
    // and the key does not come into being.
    QTest::addRow("value after a key deletion not applied")
        << QByteArray("REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"
                      "\"Sound\"=\"1\"\n")
        << quint32(Registry::RegNone) << QByteArray();
}

void TestRegistry::readsHandWrittenStore()
{
    QFETCH(QByteArray, text);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    writeFile(storePath(), text);
    FileRegistry registry(storePath(), m_fs, noHandler);
    const auto key = registry.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                      Registry::Access::KeyAllAccess);
    // The row with a deleted key is the one whose key must be missing. In the other RegNone rows
    // the section header is fine, so the key opens and only its value is absent.
    if (type == Registry::RegNone && text.contains("[-")) {
        QVERIFY(!key);
        return;
    }
    QVERIFY(key);
    const auto info = registry.queryValueInfo(*key, "Sound");
    if (type == Registry::RegNone) {
        QVERIFY(!info);
        return;
    }
    QVERIFY(info);
    QCOMPARE(info->type, type);
    QCOMPARE(registry.queryValueData(*key, "Sound"), data);
}

// What the reader cannot parse has to survive a write in place. The store mixes a foreign header,
// raw bytes, broken values and a comment with one good section, and a single value is then set in
// the middle of it.
void TestRegistry::unparseableStoreKeptOnWrite()
{
    QByteArray garbage = "Windows Registry Editor Version 5.00\n";
    // The length is given because the NUL inside would otherwise end the text early: 3 bytes, 12
    // characters, the NUL, 8 characters and the LF make 25.
    garbage += QByteArray("\x01\x02\xff binary junk\0with NUL\n", 25);
    garbage += "[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"
               "\"Sound\"=hex:zz,\\\n"
               "  more\n"
               "\"Broken\"=\"no end\n"
               "; a comment\r\n"
               "[unclosed\n"
               "\"Sound\"=-\n"
               "[HKEY_CURRENT_USER\\Other]\n"
               "\"Keep\"=dword:00000005\n";
    writeFile(storePath(), garbage);

    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        // The section header among the broken lines is understood, so the key exists. Neither of
        // the Sound lines below it gives a value, which is why the query before the write finds
        // nothing.
        const auto settings = registry.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                               Registry::Access::KeyAllAccess);
        QVERIFY(settings);
        QVERIFY(!registry.queryValueInfo(*settings, "Sound"));
        QVERIFY(registry.setStringValue(*settings, "Sound", "0"));
    }
    const QByteArray text = readFile(storePath());
    // Every line it did not understand is still there, in its order.
    qsizetype from = 0;
    // Each search starts behind the line found before, so a line that is kept but moved up fails
    // too. Splitting at LF leaves the CR on the comment line, so its own line end is checked with
    // it.
    for (const QByteArray &line : garbage.split('\n')) {
        const qsizetype at = text.indexOf(line, from);
        QVERIFY2(at >= 0, line.constData());
        from = at + line.size();
    }
    // The header line is put in front of the foreign one, which the loop above has just found
    // still in place.
    QVERIFY(text.startsWith("REGEDIT4\n"));

    FileRegistry reread(storePath(), m_fs, noHandler);
    const auto settings = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                         Registry::Access::KeyAllAccess);
    QVERIFY(settings);
    QCOMPARE(reread.queryValueData(*settings, "Sound"), QByteArray("0\0", 2));
    // A key further down in the file has to keep its value. The new Sound line must go into the
    // Settings section and leave the one behind it alone.
    const auto other =
        reread.openKey(Registry::HkeyCurrentUser, "Other", Registry::Access::KeyRead);
    QVERIFY(other);
    QCOMPARE(reread.queryValueData(*other, "Keep"), QByteArray("\5\0\0\0", 4));
}

// Two writes of the same value leave one file and one line for it. Hidden entries are listed too,
// since a temporary file may have a name that starts with a dot.
void TestRegistry::writeLeavesNoTemporary()
{
    FileRegistry registry(storePath(), m_fs, noHandler);
    const auto key = registry.createKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings");
    QVERIFY(key);
    QVERIFY(registry.setStringValue(*key, "Sound", "1"));
    QVERIFY(registry.setStringValue(*key, "Sound", "0"));
    const QStringList entries =
        QDir(m_dir->filePath(QStringLiteral("Kelmaris")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(entries, QStringList{QStringLiteral("Quorvid.reg")});
    // The value changed in place: one line for it.
    QCOMPARE(readFile(storePath()).count("\"Sound\""), 1);
}

// One row for each step of replacing the store: make a temporary file, write, flush, close,
// rename. The error must stop the write at that step, and the old store must still be whole.
void TestRegistry::failedWriteKeepsOldStore_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    // Which call of that kind fails, counting from 1, as some kinds are made more than once during
    // a single write.
    QTest::addColumn<int>("occurrence");
    QTest::addRow("no temporary file") << int(FaultyFileSystem::CreateNew) << EDQUOT << 1;
    QTest::addRow("write fails") << int(FaultyFileSystem::Write) << ENOSPC << 1;
    QTest::addRow("flush to disk fails") << int(FaultyFileSystem::Sync) << EIO << 1;
    // The first close ends the look at the old store; the second closes the new text.
    QTest::addRow("closing the new text fails") << int(FaultyFileSystem::Close) << EIO << 2;
    // EXDEV is what rename gives for a target on another file system. By then the new text is
    // complete on disk, so the temporary file has to be removed as well.
    QTest::addRow("rename fails") << int(FaultyFileSystem::Rename) << EXDEV << 1;
}

// Fails one step of a write and looks at everything that could be left behind: open descriptors,
// the store's bytes, other files in the folder and the value held in memory. The second half then
// takes the folder itself away.
void TestRegistry::failedWriteKeepsOldStore()
{
    QFETCH(int, call);
    QFETCH(int, error);
    QFETCH(int, occurrence);
    const QByteArray old =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"
        "\"Sound\"=\"1\"\n";
    writeFile(storePath(), old);
    FaultyFileSystem fs;
    FileRegistry registry(storePath(), fs, noHandler);
    const auto key = registry.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                      Registry::Access::KeyAllAccess);
    QVERIFY(key);

    // Armed after the key is open, so that the error hits the write below and not the reading of
    // the store.
    fs.failAt(FaultyFileSystem::Call(call), error, occurrence);
    QVERIFY(!registry.setStringValue(*key, "Sound", "0"));
    QCOMPARE(fs.openDescriptors(), 0);
    QCOMPARE(readFile(storePath()), old);
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("Kelmaris")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Quorvid.reg")});
    // Nor does the store in memory take the value it could not keep.
    QCOMPARE(registry.queryValueData(*key, "Sound"), QByteArray("1\0", 2));

    // The store's folder replaced by a file: no folder to write into.
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("Kelmaris"))).removeRecursively());
    // A plain file now has the folder's name, so no path below it can be made or opened.
    writeFile(m_dir->filePath(QStringLiteral("Kelmaris")), "a file");
    QVERIFY(!registry.setStringValue(*key, "Sound", "0"));
    // A key that could not be saved must not exist in memory either, or a program would go on with
    // a key that is gone at the next start. The openKey after it checks that.
    QVERIFY(!registry.createKey(Registry::HkeyCurrentUser, "Software\\New"));
    QVERIFY(
        !registry.openKey(Registry::HkeyCurrentUser, "Software\\New", Registry::Access::KeyRead));
    // The store on disk is gone by now, so this answer comes from memory: the last value that was
    // saved.
    QCOMPARE(registry.queryValueData(*key, "Sound"), QByteArray("1\0", 2));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("Kelmaris"))), QByteArray("a file"));
}

void TestRegistry::storeInPlaceOfFolderIsNeverOverwritten()
{
    // A store that exists but cannot be read must not be replaced by what little we know.
    QVERIFY(QDir().mkpath(storePath()));
    // A file inside shows at the end that this is still the same folder, not an empty one made
    // anew under its name.
    writeFile(storePath() + QStringLiteral("/inside"), "x");
    FileRegistry registry(storePath(), m_fs, noHandler);
    QVERIFY(!registry.createKey(Registry::HkeyCurrentUser, ProgramKey));
    QVERIFY(QFileInfo(storePath()).isDir());
    QCOMPARE(readFile(storePath() + QStringLiteral("/inside")), QByteArray("x"));
}

// Each row is a line end that the existing store uses throughout and that the writer has to take
// over.
void TestRegistry::lineEndsOfTheStoreKept_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addRow("CR LF") << QByteArray("\r\n");
    QTest::addRow("LF") << QByteArray("\n");
}

// Makes the registry write each kind of line into a store with known line ends: values in an old
// section, a longer value over an old one, a new section, and lists over several lines.
void TestRegistry::lineEndsOfTheStoreKept()
{
    QFETCH(QByteArray, lineEnd);
    QByteArray old = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid]\n"
                     "; kept\n\"Old\"=hex:01,\\\n  02\n";
    // Turns each LF of the text into the row's line end, including the one behind the backslash
    // inside the hex list. For the LF row nothing changes.
    old.replace("\n", lineEnd);
    writeFile(storePath(), old);
    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        const auto program = registry.createKey(Registry::HkeyCurrentUser, ProgramKey);
        QVERIFY(program);
        QVERIFY(registry.setStringValue(*program, "New", "x"));
        // Replaces a list of 2 bytes on two lines with one of 100 bytes. The old continuation line
        // has to go with its value, or the byte 02 would stay behind as a line of its own.
        QVERIFY(registry.setValue(*program, "Old", Registry::RegBinary, QByteArray(100, 'b')));
        const auto settings = registry.createKey(*program, "Settings");
        QVERIFY(settings);
        QVERIFY(registry.setValue(*settings, "Long", Registry::RegBinary, QByteArray(300, 'a')));
        QVERIFY(registry.setStringValue(*settings, "Sound", "1"));
    }
    const QByteArray text = readFile(storePath());
    // Every line, read or written (header, continuations, new keys and values), ends alike.
    QByteArray other = text;
    // With each proper line end removed, a CR or LF that remains can only come from an end of the
    // other kind. In the LF row that would be a CR, in the CR LF row a lone CR or LF.
    other.replace(lineEnd, "");
    QVERIFY2(!other.contains('\n') && !other.contains('\r'), text.constData());
    QVERIFY2(text.startsWith("REGEDIT4" + lineEnd), text.constData());
    QVERIFY2(text.contains("; kept" + lineEnd), text.constData());

    FileRegistry reread(storePath(), m_fs, noHandler);
    const auto settings = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                         Registry::Access::KeyRead);
    QVERIFY(settings);
    QCOMPARE(reread.queryValueData(*settings, "Long"), QByteArray(300, 'a'));
    QCOMPARE(reread.queryValueData(*settings, "Sound"), QByteArray("1\0", 2));
    const auto program =
        reread.openKey(Registry::HkeyCurrentUser, ProgramKey, Registry::Access::KeyRead);
    QVERIFY(program);
    QCOMPARE(reread.queryValueData(*program, "Old"), QByteArray(100, 'b'));
    QCOMPARE(reread.queryValueData(*program, "New"), QByteArray("x\0", 2));
}

// Names made of the characters that the format itself uses. Each has to survive quoting in a value
// line or brackets in a section line.
void TestRegistry::namesReadBackAsWritten_data()
{
    QTest::addColumn<QByteArray>("key");  // below the program's key
    QTest::addColumn<QByteArray>("name"); // of a hex value long enough to go over lines
    QTest::addRow("= in the value name") << QByteArray("Settings") << QByteArray("a=b");
    QTest::addRow("=hex in the value name")
        << QByteArray("Settings") << QByteArray("x\"=hex:00,\\");
    QTest::addRow("quotes and backslashes") << QByteArray("Settings") << QByteArray("\\\"\\\"");
    QTest::addRow("blanks around the value name")
        << QByteArray("Settings") << QByteArray(" \tname\t ");
    // Written as a quoted "@", which is a value with that name. A bare @ is the key's default
    // value.
    QTest::addRow("@ as a name is no default value") << QByteArray("Settings") << QByteArray("@");
    // The key name holds a two-byte UTF-8 letter, while the value name holds lone E9 bytes, which
    // are not valid UTF-8. Names must therefore pass through as bytes, without any decoding.
    QTest::addRow("non-ASCII") << QByteArray("Einstellungen \xC3\xA4") << QByteArray("\xE9t\xE9");
    QTest::addRow("key name ending in blanks") << QByteArray("Settings \t") << QByteArray("v");
    QTest::addRow("key name starting with blanks") << QByteArray("  Settings") << QByteArray("v");
    // The section line ends in three closing brackets, two of them from the name. The header has
    // to end at the last one.
    QTest::addRow("brackets in the key name") << QByteArray("[a]]") << QByteArray("]");
    QTest::addRow("quotes and = in the key name") << QByteArray("\"k\"=v") << QByteArray("v");
}

void TestRegistry::namesReadBackAsWritten()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, name);
    QByteArray data;
    // 120 different bytes, as 7 and 256 have no common factor: 0, 7, 14, and on past 255 to 3
    // after 252. The list is long enough to need continuation lines behind the odd name.
    for (int i = 0; i < 120; ++i)
        data += char(i * 7);
    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        const auto handle = registry.createKey(Registry::HkeyCurrentUser, ProgramKey + '\\' + key);
        QVERIFY(handle);
        QVERIFY(registry.setValue(*handle, name, Registry::RegBinary, data));
        // Follows the long list, so a name that confuses the search for the list's end would make
        // this value vanish.
        QVERIFY(registry.setStringValue(*handle, "after", "z"));
    }
    FileRegistry reread(storePath(), m_fs, noHandler);
    const auto handle = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + '\\' + key,
                                       Registry::Access::KeyRead);
    QVERIFY2(handle, readFile(storePath()).constData());
    QCOMPARE(reread.queryValueData(*handle, name), data);
    QCOMPARE(reread.queryValueData(*handle, "after"), QByteArray("z\0", 2));
    // With the name @ written, the default value must still be missing.
    if (name == "@")
        QVERIFY(!reread.queryValueInfo(*handle, QByteArray()));
    if (key != key.trimmed()) {
        // The key without its blanks is another key, not made by this.
        QVERIFY(!reread.openKey(Registry::HkeyCurrentUser, ProgramKey + '\\' + key.trimmed(),
                                Registry::Access::KeyRead));
    }
}

// CR, LF and NUL have no spelling in a name, so names that hold them are refused. Written as it
// is, the first row's name would put a section header of its own into the store.
void TestRegistry::unrepresentableNamesRefused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("name");
    QTest::addRow("LF in a value name") << QByteArray("Settings") << QByteArray("a\n[HKEY_X]\nb");
    QTest::addRow("CR in a value name") << QByteArray("Settings") << QByteArray("a\rb");
    // The length keeps the bytes behind the NUL. Without it the name would be just a, which is
    // allowed.
    QTest::addRow("NUL in a value name") << QByteArray("Settings") << QByteArray("a\0b", 3);
    QTest::addRow("LF in a key name") << QByteArray("Set\n[HKEY_X]") << QByteArray("v");
    QTest::addRow("CR in a key name") << QByteArray("Set\rtings") << QByteArray("v");
    QTest::addRow("NUL in a key name") << QByteArray("Set\0x", 5) << QByteArray("v");
}

// Rows whose key is Settings try a bad value name in a good key; the others try a bad key name.
// Either way the call must fail and leave the store byte for byte as it was.
void TestRegistry::unrepresentableNamesRefused()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, name);
    FileRegistry registry(storePath(), m_fs, noHandler);
    const auto program = registry.createKey(Registry::HkeyCurrentUser, ProgramKey);
    QVERIFY(program);
    QByteArray before = readFile(storePath());

    const auto handle = registry.createKey(*program, key);
    if (key != "Settings") {
        QVERIFY(!handle);
        QVERIFY(!registry.openKey(*program, key, Registry::Access::KeyRead));
    } else {
        QVERIFY(handle);
        // Creating the key was allowed and changed the file, so the state to compare with is taken
        // again here.
        before = readFile(storePath());
        QVERIFY(!registry.setStringValue(*handle, name, "1"));
        // The hex form is no way round the rule, since it encodes the data and not the name.
        QVERIFY(!registry.setValue(*handle, name, Registry::RegBinary, "1"));
        QVERIFY(!registry.queryValueInfo(*handle, name));
    }
    QCOMPARE(readFile(storePath()), before);
}

void TestRegistry::writtenLineNeverTakenAsContinuation_data()
{
    // Hand-edited lines that end in "\\" in the program's key, where the first start adds its
    // Settings key and the tests below add values.
    QTest::addColumn<QByteArray>("text");
    // Each row adds its last lines inside the program's section, next to the place where new lines
    // will be written.
    const QByteArray head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid]\n";
    QTest::addRow("bad hex list ending in \\") << head + "\"Note\"=hex:0g,\\\n";
    // Two backslashes at run time, the second at the end of the line. Whether the pair looks like
    // an escape or not, the line behind it must not be drawn in.
    QTest::addRow("bad hex list ending in \\\\") << head + "\"Note\"=hex:0g,\\\\\n";
    // The list is good so far, but its backslash promises another line and the file ends. The next
    // line written there must not become that promised line.
    QTest::addRow("good hex list cut short at the end") << head + "\"Note\"=hex:01,\\\n";
    // The file ends without a line end, so one has to be added before anything new, or the new
    // text would be glued to the Note line.
    QTest::addRow("without the last LF") << head + "\"Note\"=hex:0g,\\\\";
    QTest::addRow("CR LF store") << QByteArray(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid]\r\n"
        "\"Note\"=hex:0g,\\\\\r\n");
    // Blank lines stand between the backslash and the place where new lines may go.
    QTest::addRow("followed by blank lines") << head + "\"Note\"=hex(2):0g,\\\\\n\n\n";
    QTest::addRow("a line of its own") << head + "\\\\\n";
}

// Three starts of a program on one store. The first adds a key and two values; the next two have
// to find them, which fails if a new line was read as the continuation of a hand-edited one.
void TestRegistry::writtenLineNeverTakenAsContinuation()
{
    QFETCH(QByteArray, text);
    writeFile(storePath(), text);
    for (int start = 0; start < 3; ++start) {
        FileRegistry registry(storePath(), m_fs, noHandler);
        // The key already stands in the file, so creating it amounts to opening it.
        const auto program = registry.createKey(Registry::HkeyCurrentUser, ProgramKey);
        QVERIFY(program);
        const auto settings =
            registry.openKey(*program, "Settings", Registry::Access::KeyAllAccess);
        if (start == 0) {
            // The first start: no Settings key yet, so it is made.
            QVERIFY(!settings);
            const auto made = registry.createKey(*program, "Settings");
            QVERIFY(made);
            QVERIFY(registry.setStringValue(*made, "Sound", "1"));
            QVERIFY(registry.setStringValue(*program, "Added", "a"));
        } else {
            // Fails when the new section header was joined to the line before it. The store's text
            // is printed, as the cause can be seen there.
            QVERIFY2(settings, readFile(storePath()).constData());
            QCOMPARE(registry.queryValueData(*settings, "Sound"), QByteArray("1\0", 2));
            QCOMPARE(registry.queryValueData(*program, "Added"), QByteArray("a\0", 2));
        }
    }
    const QByteArray after = readFile(storePath());
    // The later starts must have found the section and not added a second. The check below skips
    // the 8 characters of Quorvid] and trims the ends, so it compares the hand-edited lines
    // without the line breaks around them.
    QCOMPARE(after.count("Quorvid\\Settings]"), 1);
    // The hand-edited lines stay as they stood.
    QVERIFY(after.contains(text.mid(text.indexOf("Quorvid]") + 8).trimmed()));
}

// The first row begins with no file. The second begins with a CR LF store that has a broken list
// and a comment ending in a backslash, so random writes also happen next to lines that were not
// understood.
void TestRegistry::randomRoundTrip_data()
{
    QTest::addColumn<QByteArray>("start"); // the store before the first call
    QTest::addRow("no store") << QByteArray();
    QTest::addRow("hand-edited CR LF store")
        << QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Junk]\r\n"
                      "\"bad\"=hex:zz,\\\r\n; note \\\r\n\"Old\"=\"v\"\r\n");
}

// Makes random calls and keeps a plain map of what the store should answer. After each round a new
// registry reads the file and is compared with the map, and calls that must be refused have to
// leave the file unchanged.
void TestRegistry::randomRoundTrip()
{
    QFETCH(QByteArray, start);
    if (!start.isEmpty())
        writeFile(storePath(), start);
    // A new seed for each run, printed before its first use. To repeat a failure, put the printed
    // number here in place of the random one.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);

    // Bytes that names and data draw from: blanks, the format's own characters, non-ASCII, and
    // now and then what no line can hold.
    const QByteArray common = "aB z\t=\"\\@[];,-:x\xC3\xA9\xE9\xFF\x1A";
    const auto text = [&](int maxLength, bool rare) {
        QByteArray result;
        // The upper bound of bounded is exclusive, so 1 is added to allow the full length. A
        // length of 0 is possible too, and as a value name it means the default value.
        const int length = random.bounded(maxLength + 1);
        for (int i = 0; i < length; ++i) {
            // About one byte in 60 is LF, CR or NUL. Most names are then allowed, and the refused
            // ones still turn up in a run of 400 calls.
            if (rare && random.bounded(60) == 0)
                result += "\n\r\0"[random.bounded(3)];
            else
                result += common.at(random.bounded(int(common.size())));
        }
        return result;
    };
    // The last two are not types with a name. Their numbers have to be kept as well, up to the
    // largest that 32 bits hold.
    const QList<quint32> types = {
        Registry::RegNone,  Registry::RegSz,      Registry::RegExpandSz, Registry::RegBinary,
        Registry::RegDword, Registry::RegMultiSz, Registry::RegQword,    0x1234u,
        0xffffffffu};

    // What the store should answer: lower-case key path, then lower-case value name.
    QMap<QByteArray, QMap<QByteArray, std::pair<quint32, QByteArray>>> expected;
    // Keys in the spelling they were created with, while the map uses lower case. A key that is
    // created again in another case is listed twice but has one entry in the map.
    QList<QByteArray> keys{"Software\\Junk"};
    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        QVERIFY(registry.createKey(Registry::HkeyCurrentUser, keys.first()));
        // Indexing alone inserts an empty entry, so the key is checked for even while it has no
        // values. toLower changes ASCII letters only, which is also the case rule that the store
        // has to follow for the map to agree.
        expected[keys.first().toLower()];
    }
    // A failed check inside a lambda returns from the lambda alone. The caller therefore has to
    // ask whether the test has failed before it goes on.
    const auto check = [&] {
        FileRegistry reread(storePath(), m_fs, noHandler);
        for (auto key = expected.cbegin(); key != expected.cend(); ++key) {
            const auto handle =
                reread.openKey(Registry::HkeyCurrentUser, key.key(), Registry::Access::KeyRead);
            QVERIFY2(handle, key.key().constData());
            for (auto value = key->cbegin(); value != key->cend(); ++value) {
                const auto info = reread.queryValueInfo(*handle, value.key());
                QVERIFY2(info, value.key().toHex().constData());
                QCOMPARE(info->type, value->first);
                QCOMPARE(reread.queryValueData(*handle, value.key()), value->second);
            }
        }
    };

    // 40 rounds of 10 calls. Each round starts with a new registry, so it has to parse and then
    // edit what the rounds before wrote.
    for (int round = 0; round < 40; ++round) {
        FileRegistry registry(storePath(), m_fs, noHandler);
        for (int call = 0; call < 10; ++call) {
            const QByteArray before = readFile(storePath());
            // About one call in three creates a key, and so does each call until there are two
            // keys to choose from.
            if (random.bounded(3) == 0 || keys.size() < 2) {
                // Backslashes in the random part make deeper keys, so a\b gives two levels. An
                // empty random part leaves a backslash at the end, which must be refused.
                const QByteArray key = "Software\\" + text(12, true);
                // Besides the three bytes that no line can hold, a path must not have an empty
                // part, that is, a backslash at its end or two in a row.
                const bool representable = !key.contains('\n') && !key.contains('\r') &&
                                           !key.contains('\0') && !key.endsWith('\\') &&
                                           !key.contains("\\\\");
                const auto handle = registry.createKey(Registry::HkeyCurrentUser, key);
                QCOMPARE(handle.has_value(), representable);
                if (!handle) {
                    // A refused call must not touch the file, not even to write the same content
                    // in another form.
                    QCOMPARE(readFile(storePath()), before);
                    continue;
                }
                keys.append(key);
                expected[key.toLower()];
                registry.closeKey(*handle);
                continue;
            }
            const QByteArray key = keys.at(random.bounded(int(keys.size())));
            const auto handle =
                registry.openKey(Registry::HkeyCurrentUser, key, Registry::Access::KeyAllAccess);
            QVERIFY2(handle, key.constData());
            const QByteArray name = text(10, true);
            const quint32 type = types.at(random.bounded(int(types.size())));
            // Half of the data may reach 200 bytes and so need several lines; the other half has
            // at most 6. CR, LF and NUL are allowed here, since data can go out as hex.
            QByteArray data = text(random.bounded(2) ? 200 : 6, true);
            // Half of the strings get a closing NUL and can be written in quotes. The others
            // mostly lack one and need the hex form.
            if (type == Registry::RegSz && random.bounded(2))
                data += '\0';
            // Only the name decides whether the call succeeds. Any type number and any bytes have
            // to be accepted.
            const bool representable =
                !name.contains('\n') && !name.contains('\r') && !name.contains('\0');
            QCOMPARE(registry.setValue(*handle, name, type, data), representable);
            // Setting a name again in another case overwrites the same entry, just as the store
            // has to replace the value and not add a second.
            if (representable)
                expected[key.toLower()][name.toLower()] = {type, data};
            else
                QCOMPARE(readFile(storePath()), before);
            registry.closeKey(*handle);
        }
        check();
        if (QTest::currentTestFailed()) {
            // Prints the whole store next to the seed, since the temporary folder is deleted
            // afterwards.
            qWarning("seed %u, round %d:\n%s", seed, round, readFile(storePath()).constData());
            return;
        }
    }
    // For the store that began with CR LF: after 400 calls no LF may stand without its CR. Random
    // data cannot cause one, as line breaks are not written raw.
    if (start.contains('\r')) {
        QByteArray other = readFile(storePath());
        other.replace("\r\n", "");
        QVERIFY(!other.contains('\n'));
    }
}

namespace {

// Sets an environment variable for as long as it lives.
class ScopedEnvironment
{
public:
    // The old state is read in the initialisers, which run before the body sets the new value.
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // Whether the variable was set is kept apart from its value, so one that was set but empty
        // is not confused with one that did not exist.
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, at the end of its own life, so copying is
    // ruled out.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

} // namespace

// The cases of the XDG base directory rules: an absolute XDG_CONFIG_HOME is used, while an empty
// or relative one counts as unset and leads to .config in the home folder.
void TestRegistry::defaultStorePath_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray home = QFile::encodeName(QDir::homePath());
    QTest::addRow("XDG_CONFIG_HOME set")
        << QByteArray("/tmp/cfg") << QByteArray("/tmp/cfg/Kelmaris/Quorvid.reg");
    QTest::addRow("XDG_CONFIG_HOME empty")
        << QByteArray("") << home + "/.config/Kelmaris/Quorvid.reg";
    QTest::addRow("XDG_CONFIG_HOME relative")
        << QByteArray("cfg") << home + "/.config/Kelmaris/Quorvid.reg";
    // A lone e9 and an ff are not valid UTF-8. The path has to come back with the same bytes,
    // which a detour through QString would not keep.
    QTest::addRow("a folder name that is no UTF-8")
        << QByteArray("/tmp/caf\xe9 \xff") << QByteArray("/tmp/caf\xe9 \xff/Kelmaris/Quorvid.reg");
}

void TestRegistry::defaultStorePath()
{
#ifdef Q_OS_WIN
    // Skips this row alone; the others run on Windows too.
    if (QByteArrayView(QTest::currentDataTag()) == "a folder name that is no UTF-8")
        QSKIP("POSIX case: names of any bytes");
#endif
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, expected);
    // Restores the variable when the function ends, also when the comparison below fails and
    // returns early.
    const ScopedEnvironment config("XDG_CONFIG_HOME", configHome);
    QCOMPARE(FileRegistry::defaultStorePath(), expected);
}

void TestRegistry::storeKeepsBytesOfConfigFolder()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: names of any bytes");
#else
    // The store goes where the configuration folder is, byte for byte, and is read from there.
    const QByteArray config = QFile::encodeName(m_dir->path()) + "/conf\xe9ig";
    // Kept as bytes from here on. The folder is made and the file read with POSIX calls, as Qt's
    // file classes take names as text.
    const QByteArray store = config + "/Kelmaris/Quorvid.reg";
    QCOMPARE(::mkdir(config.constData(), 0700), 0);
    // QTemporaryDir cannot remove a name that is no UTF-8.
    const auto cleanUp = qScopeGuard([&] {
        ::unlink(store.constData());
        ::rmdir((config + "/Kelmaris").constData());
        ::rmdir(config.constData());
    });
    // Declared after the clean-up guard and so destroyed before it: the variable is restored
    // first, then the file and its folders are removed from the inside out, as rmdir needs them
    // empty.
    const ScopedEnvironment environment("XDG_CONFIG_HOME", config);
    {
        FileRegistry registry(FileRegistry::defaultStorePath(), m_fs, noHandler);
        const auto key = registry.createKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings");
        QVERIFY(key);
        QVERIFY(registry.setStringValue(*key, "Sound", "1"));
    }
    // Large enough for this small store in a single read. If read fails with -1, qMax turns that
    // into 0 and the check on the text fails, instead of a resize to a negative size.
    QByteArray text(4096, '\0');
    const int fd = ::open(store.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    text.resize(qMax<qsizetype>(::read(fd, text.data(), text.size()), 0));
    ::close(fd);
    QVERIFY(text.contains("\"Sound\"=\"1\""));
    // The path is worked out again from the environment, as a new start of the program would do
    // it.
    FileRegistry reread(FileRegistry::defaultStorePath(), m_fs, noHandler);
    const auto key = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                    Registry::Access::KeyAllAccess);
    QVERIFY(key);
    QCOMPARE(reread.queryValueData(*key, "Sound"), std::optional<QByteArray>(QByteArray("1\0", 2)));
    // Nothing went to the folder that the name read as text would give.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("conf\ufffdig"))));
#endif
}

// The key for the browser's command is not stored anywhere. It exists for as long as the callback
// says that there is a handler.
void TestRegistry::browserKeyFollowsHandler()
{
    bool handler = false;
    // The lambda captures the flag by reference, so one registry sees the change. The answer must
    // be asked for at each opening and not kept from the first.
    FileRegistry registry(storePath(), m_fs, [&handler] { return handler; });
    const QByteArray command = "http\\shell\\open\\command";
    QVERIFY(!registry.openKey(Registry::HkeyClassesRoot, command, Registry::Access::KeyAllAccess));
    handler = true;
    QVERIFY(registry.openKey(Registry::HkeyClassesRoot, command, Registry::Access::KeyAllAccess));
    // The parents of the command key open as well, in any case of letters, but nothing below it
    // does, and the path does not exist under another root.
    QVERIFY(registry.openKey(Registry::HkeyClassesRoot, "HTTP\\Shell", Registry::Access::KeyRead));
    QVERIFY(!registry.openKey(Registry::HkeyClassesRoot, command + "\\more",
                              Registry::Access::KeyRead));
    QVERIFY(!registry.openKey(Registry::HkeyCurrentUser, command, Registry::Access::KeyRead));
    // Only opened: the lookup writes no store.
    QVERIFY(!QFileInfo::exists(storePath()));
}

// Each row describes a small desktop installation. Folder names stand for the XDG variables:
// config and sysconf hold configuration, and data, sys1 and sys2 hold applications, in that order
// of precedence.
void TestRegistry::desktopHttpHandler_data()
{
    // Files below the temporary folder: "path=content", the XDG variables pointing into it.
    QTest::addColumn<QStringList>("files");
    // The value for XDG_CURRENT_DESKTOP, a list of names separated by colons.
    QTest::addColumn<QByteArray>("currentDesktop");
    QTest::addColumn<bool>("expected");

    const QString browser = QStringLiteral("[Desktop Entry]\nType=Application\nExec=browser %u\n");
    // Ends in the equals sign that separates path and content, so a row only has to append the
    // list's text.
    const QString userList = QStringLiteral("config/mimeapps.list=");
    // The argument is the whole right-hand side, one or more desktop IDs separated by semicolons,
    // with or without one at the end.
    const auto defaults = [](const QString &ids) {
        return QStringLiteral("[Default Applications]\nx-scheme-handler/http=%1\n").arg(ids);
    };

    QTest::addRow("nothing set up") << QStringList{} << QByteArray() << false;
    QTest::addRow("user default installed")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop;")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    // The file is in sys2, the last of the data folders, so the search for an ID has to go through
    // all of them.
    QTest::addRow("user default in a system applications folder")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("sys2/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    // Being named in a list is not enough. An ID counts when its desktop file is found.
    QTest::addRow("default not installed")
        << QStringList{userList + defaults(QStringLiteral("gone.desktop;"))} << QByteArray()
        << false;
    QTest::addRow("second of the list installed")
        << QStringList{userList + defaults(QStringLiteral("gone.desktop;browser.desktop;")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    // A list whose IDs are all missing does not end the search; the system's list is asked next.
    QTest::addRow("next list when the first names nothing installed")
        << QStringList{userList + defaults(QStringLiteral("gone.desktop")),
                       QStringLiteral("sysconf/mimeapps.list=") +
                           defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("other scheme only")
        << QStringList{userList +
                           QStringLiteral(
                               "[Default Applications]\nx-scheme-handler/https=browser.desktop\n"),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << false;
    // Like defaults, for the other groups: associations added or removed in a mimeapps.list, and
    // the MIME Cache group of mimeinfo.cache.
    const auto group = [](const char *name, const QString &ids) {
        return QStringLiteral("[%1]\nx-scheme-handler/http=%2\n").arg(QLatin1String(name), ids);
    };
    const QString cache = QStringLiteral("sys1/applications/mimeinfo.cache=");
    const QString inSys1 = QStringLiteral("sys1/applications/browser.desktop=") + browser;
    QTest::addRow("added association without any default")
        << QStringList{userList + group("Added Associations", QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("added association not installed")
        << QStringList{userList + group("Added Associations", QStringLiteral("gone.desktop"))}
        << QByteArray() << false;
    QTest::addRow("handler only in mimeinfo.cache")
        << QStringList{cache +
                           group("MIME Cache", QStringLiteral("other.desktop;browser.desktop;")),
                       inSys1}
        << QByteArray() << true;
    QTest::addRow("mimeinfo.cache naming a missing desktop file")
        << QStringList{cache + group("MIME Cache", QStringLiteral("browser.desktop;"))}
        << QByteArray() << false;
    // A cache speaks for its own folder alone. The one in sys1 names a file that exists only in
    // sys2, and that does not count.
    QTest::addRow("mimeinfo.cache naming a file of another folder")
        << QStringList{cache + group("MIME Cache", QStringLiteral("browser.desktop;")),
                       QStringLiteral("sys2/applications/browser.desktop=") + browser}
        << QByteArray() << false;
    QTest::addRow("mimeinfo.cache of another scheme")
        << QStringList{cache +
                           QStringLiteral("[MIME Cache]\nx-scheme-handler/https=browser.desktop\n"),
                       inSys1}
        << QByteArray() << false;
    QTest::addRow("removed association hides the cache's handler")
        << QStringList{userList + group("Removed Associations", QStringLiteral("browser.desktop;")),
                       cache + group("MIME Cache", QStringLiteral("browser.desktop;")), inSys1}
        << QByteArray() << false;
    // The user's list comes before the system's, so its removal also covers an addition made
    // further down. The next two rows turn the order round, and there the removal comes too late.
    QTest::addRow("removed association hides a lower folder's addition")
        << QStringList{userList + group("Removed Associations", QStringLiteral("browser.desktop")),
                       QStringLiteral("sysconf/mimeapps.list=") +
                           group("Added Associations", QStringLiteral("browser.desktop")),
                       inSys1}
        << QByteArray() << false;
    QTest::addRow("a lower folder's removal leaves a higher addition")
        << QStringList{userList + group("Added Associations", QStringLiteral("browser.desktop")),
                       QStringLiteral("sys1/applications/mimeapps.list=") +
                           group("Removed Associations", QStringLiteral("browser.desktop")),
                       inSys1}
        << QByteArray() << true;
    QTest::addRow("a lower folder's removal leaves a higher folder's cache")
        << QStringList{QStringLiteral("data/applications/mimeinfo.cache=") +
                           group("MIME Cache", QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop=") + browser,
                       QStringLiteral("sys1/applications/mimeapps.list=") +
                           group("Removed Associations", QStringLiteral("browser.desktop"))}
        << QByteArray() << true;
    // Removal concerns associations. A default that names the same application still holds.
    QTest::addRow("removed association leaves a default alone")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")) +
                           group("Removed Associations", QStringLiteral("browser.desktop")),
                       inSys1}
        << QByteArray() << true;
    QTest::addRow("only the other of two removed")
        << QStringList{userList + group("Removed Associations", QStringLiteral("other.desktop")),
                       cache + group("MIME Cache", QStringLiteral("other.desktop;browser.desktop")),
                       inSys1, QStringLiteral("sys1/applications/other.desktop=") + browser}
        << QByteArray() << true;
    // Lists with a desktop's name in front may only set defaults, so an addition in one is ignored
    // even when that desktop is running.
    QTest::addRow("added association in a desktop's own list does not count")
        << QStringList{QStringLiteral("config/kde-mimeapps.list=") +
                           group("Added Associations", QStringLiteral("browser.desktop")),
                       inSys1}
        << QByteArray("KDE") << false;
    QTest::addRow("default naming a missing desktop file, cache names an installed one")
        << QStringList{userList + defaults(QStringLiteral("gone.desktop")),
                       cache + group("MIME Cache", QStringLiteral("browser.desktop")), inSys1}
        << QByteArray() << true;
    // Opening a FIFO for reading waits until someone writes to it. The lookup must pass over it,
    // or the test would hang here. The installed browser is named by no list, so the answer is no.
    QTest::addRow("a FIFO in place of mimeapps.list")
        << QStringList{QStringLiteral("config/mimeapps.list=<fifo>"), inSys1} << QByteArray()
        << false;
    QTest::addRow("commented out")
        << QStringList{userList +
                           QStringLiteral(
                               "[Default Applications]\n#x-scheme-handler/http=browser.desktop\n"),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << false;
    // KDE is the second name in the variable and is written in lower case in the file name. Each
    // name of the list has to be tried.
    QTest::addRow("desktop-specific list of the current desktop")
        << QStringList{QStringLiteral("config/kde-mimeapps.list=") +
                           defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray("X-Generic:KDE") << true;
    QTest::addRow("desktop-specific list of another desktop")
        << QStringList{QStringLiteral("config/gnome-mimeapps.list=") +
                           defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray("KDE") << false;
    QTest::addRow("system config list")
        << QStringList{QStringLiteral("sysconf/mimeapps.list=") +
                           defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("sys1/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("deprecated list in the user's data folder")
        << QStringList{QStringLiteral("data/applications/mimeapps.list=") +
                           defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("distribution defaults.list")
        << QStringList{QStringLiteral("sys2/applications/defaults.list=") +
                           defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("sys2/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    // A dash in an ID may stand for a subfolder: vendor-browser.desktop is also looked for as
    // vendor/browser.desktop.
    QTest::addRow("vendor folder for a dashed ID")
        << QStringList{userList + defaults(QStringLiteral("vendor-browser.desktop")),
                       QStringLiteral("sys1/applications/vendor/browser.desktop=") + browser}
        << QByteArray() << true;
    // The first file found for an ID decides. Hidden=true there means the application counts as
    // deleted, and the copy in the system's folder is not used instead.
    QTest::addRow("hidden in the user's folder masks the system's")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral(
                           "data/applications/browser.desktop=[Desktop Entry]\nHidden=true\n"),
                       QStringLiteral("sys1/applications/browser.desktop=") + browser}
        << QByteArray() << false;
    // Writing the file x makes browser.desktop a folder. Something with the right name exists, but
    // it is no desktop file.
    QTest::addRow("a folder in place of the desktop file")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop/x=")}
        << QByteArray() << false;
}

// Builds the row's files, points the XDG variables at them and asks twice: directly, and by
// opening the browser's key in a registry. The two answers have to agree.
void TestRegistry::desktopHttpHandler()
{
#ifdef Q_OS_WIN
    QSKIP("the desktop's MIME handlers are Linux's; Windows has its own registry");
#else
    QFETCH(QStringList, files);
    QFETCH(QByteArray, currentDesktop);
    QFETCH(bool, expected);

    for (const QString &entry : files) {
        // Splits at the first equals sign. The content has more of them, and the paths have none.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        const QString path = m_dir->filePath(entry.left(equals));
        if (entry.mid(equals + 1) == QLatin1String("<fifo>")) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            continue;
        }
        writeFile(path, entry.mid(equals + 1).toUtf8());
    }
    const QByteArray root = QFile::encodeName(m_dir->path());
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                           "XDG_CURRENT_DESKTOP"};
    // An empty optional stands for a variable that was not set, so that it is unset again later
    // and not left as an empty string.
    QList<std::optional<QByteArray>> saved;
    for (const char *name : names)
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CONFIG_DIRS", root + "/sysconf");
    qputenv("XDG_DATA_HOME", root + "/data");
    // The relative entry in the middle has to be skipped, and the search must still go on to sys2
    // behind it.
    qputenv("XDG_DATA_DIRS", root + "/sys1:relative/ignored:" + root + "/sys2");
    qputenv("XDG_CURRENT_DESKTOP", currentDesktop);

    const bool found = FileRegistry::desktopHasHttpHandler(m_fs);
    // Built without a callback, so the registry uses its own check for a handler, the one that
    // programs get by default.
    FileRegistry registry(storePath(), m_fs);
    const bool opened = registry
                            .openKey(Registry::HkeyClassesRoot, "http\\shell\\open\\command",
                                     Registry::Access::KeyAllAccess)
                            .has_value();

    // Restored before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the variables set for the tests that follow. For the same reason both answers are first kept
    // in variables.
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved.at(i))
            qputenv(names[i], *saved.at(i));
        else
            qunsetenv(names[i]);
    }
    QCOMPARE(found, expected);
    QCOMPARE(opened, expected);
#endif
}

// A rename onto the link's own path would replace the link by a file and leave the real store out
// of date. The write has to go to the link's target, keep the target's mode and leave the link
// alone.
void TestRegistry::storeThroughSymlinkStaysLink()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: symbolic links");
#else
    // The store kept in a dotfiles folder, the config folder holding a link to it.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("dotfiles")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Kelmaris")));
    const QByteArray kept =
        QFile::encodeName(m_dir->filePath(QStringLiteral("dotfiles/Quorvid.reg")));
    writeFile(kept, "REGEDIT4\n\n");
    // Sets the mode explicitly, as the umask decides the one a new file gets. A store that is
    // replaced by a new file has to be given this mode again.
    QCOMPARE(::chmod(kept.constData(), 0644), 0);
    const QByteArray link = QFile::encodeName(storePath());
    // A relative target counts from the folder of the link, not from the current one, so it leads
    // from Kelmaris up and into dotfiles.
    QCOMPARE(::symlink("../dotfiles/Quorvid.reg", link.constData()), 0);

    FileRegistry registry(storePath(), m_fs, noHandler);
    const auto key = registry.createKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings");
    QVERIFY(key);
    QVERIFY(registry.setStringValue(*key, "Sound", "1"));

    char text[256];
    // readlink does not add a NUL, so the array is built with the length returned. An error gives
    // -1, which becomes an empty array and fails the comparison.
    const ssize_t n = ::readlink(link.constData(), text, sizeof text);
    QCOMPARE(QByteArray(text, int(std::max<ssize_t>(n, 0))), QByteArray("../dotfiles/Quorvid.reg"));
    QVERIFY(readFile(kept).contains("\"Sound\"=\"1\""));
    struct stat st;
    QCOMPARE(::stat(kept.constData(), &st), 0);
    // The mask leaves the permission bits and drops those that hold the file type.
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    // Looks into both folders, since a temporary file could have been left beside the link or
    // beside its target.
    for (const char *folder : {"dotfiles", "Kelmaris"})
        QCOMPARE(QDir(m_dir->filePath(QLatin1String(folder)))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Quorvid.reg")});
#endif
}

// The targets differ only in whether their folder is there, which decides if the store can be
// created.
void TestRegistry::storeBehindLinkToNowhere_data()
{
    QTest::addColumn<QByteArray>("target"); // relative to the link's folder
    QTest::addColumn<bool>("created");
    QTest::addRow("target in a folder that exists")
        << QByteArray("../dotfiles/Quorvid.reg") << true;
    QTest::addRow("target in a missing folder") << QByteArray("../gone/Quorvid.reg") << false;
}

void TestRegistry::storeBehindLinkToNowhere()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: symbolic links");
#else
    // A link to a store that is not there yet, as a dotfiles manager leaves it: the first start
    // creates the store at the link's target, as a list's save does, and the link stays. Where
    // the target's folder is missing, nothing is made and the key cannot be created.
    QFETCH(QByteArray, target);
    QFETCH(bool, created);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("dotfiles")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Kelmaris")));
    const QByteArray link = QFile::encodeName(storePath());
    QCOMPARE(::symlink(target.constData(), link.constData()), 0);

    FileRegistry registry(storePath(), m_fs, noHandler);
    // With the target missing there is no store to read, so the key is not found, and the attempt
    // to open it must not create anything.
    QVERIFY(
        !registry.openKey(Registry::HkeyCurrentUser, ProgramKey, Registry::Access::KeyAllAccess));
    const auto key = registry.createKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings");
    QCOMPARE(key.has_value(), created);
    if (key)
        QVERIFY(registry.setStringValue(*key, "Sound", "0"));

    char text[256];
    const ssize_t n = ::readlink(link.constData(), text, sizeof text);
    QCOMPARE(QByteArray(text, int(std::max<ssize_t>(n, 0))), target);
    // Follows the link by hand: the target is appended to the link's folder, as in
    // Kelmaris/../dotfiles/Quorvid.reg.
    const QByteArray stored =
        QFile::encodeName(m_dir->filePath(QStringLiteral("Kelmaris/"))) + target;
    // Also covers the refused row, where there must be no stored value at the target.
    QCOMPARE(readFile(stored).contains("\"Sound\"=\"0\""), created);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gone"))));
#endif
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file and not in a header, so the moc output has to be included here, after the class.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
