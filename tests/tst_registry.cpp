#include "files/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"
#include "winapi/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using Key = Registry::Key;

namespace {

const QByteArray ProgramKey = "Software\\Kelmaris\\Quorvid";

bool noHandler()
{
    return false;
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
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

    void defaultStorePath_data();
    void defaultStorePath();
    void browserKeyFollowsHandler();
    void desktopHttpHandler_data();
    void desktopHttpHandler();
    void storeThroughSymlinkStaysLink();

private:
    QString storePath() const { return m_dir->filePath(QStringLiteral("Kelmaris/Quorvid.reg")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    PosixFileSystem m_fs;
};

void TestRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRegistry::keysCreatedOpenedAndKept()
{
    {
        FileRegistry registry(storePath(), m_fs, noHandler);
        QVERIFY(!registry.openKey(Registry::HkeyCurrentUser, ProgramKey,
                                  Registry::Access::KeyAllAccess));
        const auto program = registry.createKey(Registry::HkeyCurrentUser, ProgramKey);
        QVERIFY(program);
        // Creating the program's key makes its parents exist too.
        QVERIFY(registry.openKey(Registry::HkeyCurrentUser, "software\\KELMARIS",
                                 Registry::Access::KeyRead));
        const auto settings = registry.createKey(*program, "Settings");
        QVERIFY(settings);
        QVERIFY(registry.setStringValue(*settings, "Sound", "1"));
        QVERIFY(!registry.createKey(*program, "a\\\\b"));
        registry.closeKey(*settings);
        QVERIFY(!registry.queryValueInfo(*settings, "Sound"));
        QVERIFY(!registry.setStringValue(*settings, "Sound", "0"));
    }
    FileRegistry reread(storePath(), m_fs, noHandler);
    const auto settings = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\settings",
                                         Registry::Access::KeyAllAccess);
    QVERIFY(settings);
    const auto info = reread.queryValueInfo(*settings, "SOUND");
    QVERIFY(info);
    QCOMPARE(info->type, quint32(Registry::RegSz));
    QCOMPARE(info->size, 2u);
    QCOMPARE(reread.queryValueData(*settings, "sound"), QByteArray("1\0", 2));
    QVERIFY(!reread.queryValueInfo(*settings, "Other"));
    QVERIFY(!reread.openKey(Registry::HkeyClassesRoot, ProgramKey, Registry::Access::KeyRead));
}

void TestRegistry::roundTripOfEachType_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line"); // how the store file spells it

    QTest::addRow("REG_SZ") << QByteArray("Sound") << quint32(Registry::RegSz)
                            << QByteArray("1\0", 2) << QByteArray("\"Sound\"=\"1\"");
    QTest::addRow("REG_SZ with escapes")
        << QByteArray("a\\\"b") << quint32(Registry::RegSz) << QByteArray("C:\\x \"y\"\0", 9)
        << QByteArray("\"a\\\\\\\"b\"=\"C:\\\\x \\\"y\\\"\"");
    QTest::addRow("REG_SZ with a line break")
        << QByteArray("n") << quint32(Registry::RegSz) << QByteArray("a\nb\0", 4)
        << QByteArray("\"n\"=hex(1):61,0a,62,00");
    QTest::addRow("REG_SZ without its NUL") << QByteArray("n") << quint32(Registry::RegSz)
                                            << QByteArray("ab") << QByteArray("\"n\"=hex(1):61,62");
    QTest::addRow("REG_SZ empty") << QByteArray("n") << quint32(Registry::RegSz)
                                  << QByteArray("\0", 1) << QByteArray("\"n\"=\"\"");
    QTest::addRow("default value") << QByteArray() << quint32(Registry::RegSz)
                                   << QByteArray("x\0", 2) << QByteArray("@=\"x\"");
    QTest::addRow("REG_EXPAND_SZ")
        << QByteArray("p") << quint32(Registry::RegExpandSz) << QByteArray("%HOME%\0", 7)
        << QByteArray("\"p\"=hex(2):25,48,4f,4d,45,25,00");
    QTest::addRow("REG_DWORD") << QByteArray("d") << quint32(Registry::RegDword)
                               << QByteArray("\x1e\0\0\0", 4) << QByteArray("\"d\"=dword:0000001e");
    QTest::addRow("REG_DWORD all bits")
        << QByteArray("d") << quint32(Registry::RegDword) << QByteArray("\xff\xfe\xfd\xfc")
        << QByteArray("\"d\"=dword:fcfdfeff");
    QTest::addRow("REG_DWORD of 3 bytes")
        << QByteArray("d") << quint32(Registry::RegDword) << QByteArray("\1\2\3")
        << QByteArray("\"d\"=hex(4):01,02,03");
    QTest::addRow("REG_BINARY") << QByteArray("b") << quint32(Registry::RegBinary)
                                << QByteArray("\0\xff\x10", 3) << QByteArray("\"b\"=hex:00,ff,10");
    QTest::addRow("REG_BINARY empty") << QByteArray("b") << quint32(Registry::RegBinary)
                                      << QByteArray() << QByteArray("\"b\"=hex:");
    QByteArray long200;
    for (int i = 0; i < 200; ++i)
        long200 += char(i);
    QTest::addRow("REG_BINARY over several lines")
        << QByteArray("b") << quint32(Registry::RegBinary) << long200
        << QByteArray(
               "\"b\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\");
    QTest::addRow("REG_MULTI_SZ") << QByteArray("m") << quint32(Registry::RegMultiSz)
                                  << QByteArray("a\0b\0\0", 5)
                                  << QByteArray("\"m\"=hex(7):61,00,62,00,00");
    QTest::addRow("REG_QWORD") << QByteArray("q") << quint32(Registry::RegQword)
                               << QByteArray("\1\0\0\0\0\0\0\0", 8)
                               << QByteArray("\"q\"=hex(b):01,00,00,00,00,00,00,00");
}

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
        QVERIFY(registry.setStringValue(*key, "after", "z"));
    }
    const QByteArray text = readFile(storePath());
    QVERIFY2(text.startsWith("REGEDIT4\n"), text.constData());
    QVERIFY2(text.contains("\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid]\n"),
             text.constData());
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

void TestRegistry::readsHandWrittenStore_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("type"); // RegNone: the value is not seen
    QTest::addColumn<QByteArray>("data");

    const QByteArray head =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\r\n";
    QTest::addRow("CR LF store") << head + "\"Sound\"=\"1\"\r\n"
                                 << quint32(Registry::RegSz) << QByteArray("1\0", 2);
    QTest::addRow("key and value names in other case")
        << QByteArray("REGEDIT4\n[hkey_current_user\\SOFTWARE\\kelmaris\\quorvid\\settings]\n"
                      "\"SOUND\"=\"0x1F\"\n")
        << quint32(Registry::RegSz) << QByteArray("0x1F\0", 5);
    QTest::addRow("blanks around =") << head + "\"Sound\" = dword:1\n"
                                     << quint32(Registry::RegDword) << QByteArray("\1\0\0\0", 4);
    QTest::addRow("hex list over lines") << head + "\"Sound\"=hex(2):31,\\\r\n  32,\\\n  00\n"
                                         << quint32(Registry::RegExpandSz) << QByteArray("12\0", 3);
    QTest::addRow("later line overrides") << head + "\"Sound\"=\"1\"\n\"sound\"=\"0\"\n"
                                          << quint32(Registry::RegSz) << QByteArray("0\0", 2);
    QTest::addRow("no header line still read") << head.mid(10) + "\"Sound\"=\"1\"\n"
                                               << quint32(Registry::RegSz) << QByteArray("1\0", 2);
    QTest::addRow("unknown escape not understood") << head + "\"Sound\"=\"a\\nb\"\n"
                                                   << quint32(Registry::RegNone) << QByteArray();
    QTest::addRow("unterminated string not understood")
        << head + "\"Sound\"=\"1\n"
        << quint32(Registry::RegNone) << QByteArray();
    QTest::addRow("bad hex not understood") << head + "\"Sound\"=hex:1g\n"
                                            << quint32(Registry::RegNone) << QByteArray();
    QTest::addRow("dword too long not understood") << head + "\"Sound\"=dword:000000001\n"
                                                   << quint32(Registry::RegNone) << QByteArray();
    QTest::addRow("deletion not applied") << head + "\"Sound\"=-\n"
                                          << quint32(Registry::RegNone) << QByteArray();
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

void TestRegistry::unparseableStoreKeptOnWrite()
{
    QByteArray garbage = "Windows Registry Editor Version 5.00\n";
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
        const auto settings = registry.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                               Registry::Access::KeyAllAccess);
        QVERIFY(settings);
        QVERIFY(!registry.queryValueInfo(*settings, "Sound"));
        QVERIFY(registry.setStringValue(*settings, "Sound", "0"));
    }
    const QByteArray text = readFile(storePath());
    // Every line it did not understand is still there, in its order.
    qsizetype from = 0;
    for (const QByteArray &line : garbage.split('\n')) {
        const qsizetype at = text.indexOf(line, from);
        QVERIFY2(at >= 0, line.constData());
        from = at + line.size();
    }
    QVERIFY(text.startsWith("REGEDIT4\n"));

    FileRegistry reread(storePath(), m_fs, noHandler);
    const auto settings = reread.openKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings",
                                         Registry::Access::KeyAllAccess);
    QVERIFY(settings);
    QCOMPARE(reread.queryValueData(*settings, "Sound"), QByteArray("0\0", 2));
    const auto other =
        reread.openKey(Registry::HkeyCurrentUser, "Other", Registry::Access::KeyRead);
    QVERIFY(other);
    QCOMPARE(reread.queryValueData(*other, "Keep"), QByteArray("\5\0\0\0", 4));
}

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

void TestRegistry::failedWriteKeepsOldStore_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("occurrence");
    QTest::addRow("no temporary file") << int(FaultyFileSystem::CreateNew) << EDQUOT << 1;
    QTest::addRow("write fails") << int(FaultyFileSystem::Write) << ENOSPC << 1;
    QTest::addRow("flush to disk fails") << int(FaultyFileSystem::Sync) << EIO << 1;
    // The first close ends the look at the old store; the second closes the new text.
    QTest::addRow("closing the new text fails") << int(FaultyFileSystem::Close) << EIO << 2;
    QTest::addRow("rename fails") << int(FaultyFileSystem::Rename) << EXDEV << 1;
}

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
    writeFile(m_dir->filePath(QStringLiteral("Kelmaris")), "a file");
    QVERIFY(!registry.setStringValue(*key, "Sound", "0"));
    QVERIFY(!registry.createKey(Registry::HkeyCurrentUser, "Software\\New"));
    QVERIFY(
        !registry.openKey(Registry::HkeyCurrentUser, "Software\\New", Registry::Access::KeyRead));
    QCOMPARE(registry.queryValueData(*key, "Sound"), QByteArray("1\0", 2));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("Kelmaris"))), QByteArray("a file"));
}

void TestRegistry::storeInPlaceOfFolderIsNeverOverwritten()
{
    // A store that exists but cannot be read must not be replaced by what little we know.
    QVERIFY(QDir().mkpath(storePath()));
    writeFile(storePath() + QStringLiteral("/inside"), "x");
    FileRegistry registry(storePath(), m_fs, noHandler);
    QVERIFY(!registry.createKey(Registry::HkeyCurrentUser, ProgramKey));
    QVERIFY(QFileInfo(storePath()).isDir());
    QCOMPARE(readFile(storePath() + QStringLiteral("/inside")), QByteArray("x"));
}

void TestRegistry::defaultStorePath_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::addRow("XDG_CONFIG_HOME set")
        << QByteArray("/tmp/cfg") << QStringLiteral("/tmp/cfg/Kelmaris/Quorvid.reg");
    QTest::addRow("XDG_CONFIG_HOME empty")
        << QByteArray("") << home + QStringLiteral("/.config/Kelmaris/Quorvid.reg");
    QTest::addRow("XDG_CONFIG_HOME relative")
        << QByteArray("cfg") << home + QStringLiteral("/.config/Kelmaris/Quorvid.reg");
}

void TestRegistry::defaultStorePath()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome);
    const QString path = FileRegistry::defaultStorePath();
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(path, expected);
}

void TestRegistry::browserKeyFollowsHandler()
{
    bool handler = false;
    FileRegistry registry(storePath(), m_fs, [&handler] { return handler; });
    const QByteArray command = "http\\shell\\open\\command";
    QVERIFY(!registry.openKey(Registry::HkeyClassesRoot, command, Registry::Access::KeyAllAccess));
    handler = true;
    QVERIFY(registry.openKey(Registry::HkeyClassesRoot, command, Registry::Access::KeyAllAccess));
    QVERIFY(registry.openKey(Registry::HkeyClassesRoot, "HTTP\\Shell", Registry::Access::KeyRead));
    QVERIFY(!registry.openKey(Registry::HkeyClassesRoot, command + "\\more",
                              Registry::Access::KeyRead));
    QVERIFY(!registry.openKey(Registry::HkeyCurrentUser, command, Registry::Access::KeyRead));
    // Only opened: the lookup writes no store.
    QVERIFY(!QFileInfo::exists(storePath()));
}

void TestRegistry::desktopHttpHandler_data()
{
    // Files below the temporary folder: "path=content", the XDG variables pointing into it.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("currentDesktop");
    QTest::addColumn<bool>("expected");

    const QString browser = QStringLiteral("[Desktop Entry]\nType=Application\nExec=browser %u\n");
    const QString userList = QStringLiteral("config/mimeapps.list=");
    const auto defaults = [](const QString &ids) {
        return QStringLiteral("[Default Applications]\nx-scheme-handler/http=%1\n").arg(ids);
    };

    QTest::addRow("nothing set up") << QStringList{} << QByteArray() << false;
    QTest::addRow("user default installed")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop;")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("user default in a system applications folder")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("sys2/applications/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("default not installed")
        << QStringList{userList + defaults(QStringLiteral("gone.desktop;"))} << QByteArray()
        << false;
    QTest::addRow("second of the list installed")
        << QStringList{userList + defaults(QStringLiteral("gone.desktop;browser.desktop;")),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << true;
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
    QTest::addRow("added association is no default")
        << QStringList{userList +
                           QStringLiteral(
                               "[Added Associations]\nx-scheme-handler/http=browser.desktop\n"),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << false;
    QTest::addRow("commented out")
        << QStringList{userList +
                           QStringLiteral(
                               "[Default Applications]\n#x-scheme-handler/http=browser.desktop\n"),
                       QStringLiteral("data/applications/browser.desktop=") + browser}
        << QByteArray() << false;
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
    QTest::addRow("vendor folder for a dashed ID")
        << QStringList{userList + defaults(QStringLiteral("vendor-browser.desktop")),
                       QStringLiteral("sys1/applications/vendor/browser.desktop=") + browser}
        << QByteArray() << true;
    QTest::addRow("hidden in the user's folder masks the system's")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral(
                           "data/applications/browser.desktop=[Desktop Entry]\nHidden=true\n"),
                       QStringLiteral("sys1/applications/browser.desktop=") + browser}
        << QByteArray() << false;
    QTest::addRow("a folder in place of the desktop file")
        << QStringList{userList + defaults(QStringLiteral("browser.desktop")),
                       QStringLiteral("data/applications/browser.desktop/x=")}
        << QByteArray() << false;
}

void TestRegistry::desktopHttpHandler()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, currentDesktop);
    QFETCH(bool, expected);

    for (const QString &entry : files) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        writeFile(m_dir->filePath(entry.left(equals)), entry.mid(equals + 1).toUtf8());
    }
    const QByteArray root = QFile::encodeName(m_dir->path());
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                           "XDG_CURRENT_DESKTOP"};
    QList<std::optional<QByteArray>> saved;
    for (const char *name : names)
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CONFIG_DIRS", root + "/sysconf");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_DATA_DIRS", root + "/sys1:relative/ignored:" + root + "/sys2");
    qputenv("XDG_CURRENT_DESKTOP", currentDesktop);

    const bool found = FileRegistry::desktopHasHttpHandler();
    FileRegistry registry(storePath(), m_fs);
    const bool opened = registry
                            .openKey(Registry::HkeyClassesRoot, "http\\shell\\open\\command",
                                     Registry::Access::KeyAllAccess)
                            .has_value();

    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved.at(i))
            qputenv(names[i], *saved.at(i));
        else
            qunsetenv(names[i]);
    }
    QCOMPARE(found, expected);
    QCOMPARE(opened, expected);
}

void TestRegistry::storeThroughSymlinkStaysLink()
{
    // The store kept in a dotfiles folder, the config folder holding a link to it.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("dotfiles")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Kelmaris")));
    const QByteArray kept =
        QFile::encodeName(m_dir->filePath(QStringLiteral("dotfiles/Quorvid.reg")));
    writeFile(kept, "REGEDIT4\n\n");
    QCOMPARE(::chmod(kept.constData(), 0644), 0);
    const QByteArray link = QFile::encodeName(storePath());
    QCOMPARE(::symlink("../dotfiles/Quorvid.reg", link.constData()), 0);

    FileRegistry registry(storePath(), m_fs, noHandler);
    const auto key = registry.createKey(Registry::HkeyCurrentUser, ProgramKey + "\\Settings");
    QVERIFY(key);
    QVERIFY(registry.setStringValue(*key, "Sound", "1"));

    char text[256];
    const ssize_t n = ::readlink(link.constData(), text, sizeof text);
    QCOMPARE(QByteArray(text, int(std::max<ssize_t>(n, 0))), QByteArray("../dotfiles/Quorvid.reg"));
    QVERIFY(readFile(kept).contains("\"Sound\"=\"1\""));
    struct stat st;
    QCOMPARE(::stat(kept.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    for (const char *folder : {"dotfiles", "Kelmaris"})
        QCOMPARE(QDir(m_dir->filePath(QLatin1String(folder)))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Quorvid.reg")});
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
