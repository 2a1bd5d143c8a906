/*
 * Tests how the program's settings are read at start: the Sound value, the file dialog's filter
 * and the browser check. Most tests write a settings file into a temporary program folder, hand a
 * SettingsStore a registry and compare the returned value or exception text. The registry is
 * either an in-memory fake, which can fail on request and tracks open handles, or a FileRegistry
 * whose store file lies in a temporary configuration folder. Both folders are new for each run of
 * a test, so no state passes between tests. Within one test, repeated starts share the store file,
 * and several tests depend on that.
 */
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "settings/IntegerRule.h"
#include "settings/SettingsStore.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"
#include "winapi/FileRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// SettingsKey is built from ProgramKey, so the order of these two definitions matters. The texts
// must have the form childPath() builds, root name, backslash, subkey, or values placed by a test
// would not be found through a handle.
const QByteArray ProgramKey = "HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid";
const QByteArray SettingsKey = ProgramKey + "\\Settings";
const QByteArray BrowserKey = "HKEY_CLASSES_ROOT\\http\\shell\\open\\command";

// A registry in memory that can be told to fail, and that counts its open keys.
class FakeRegistry final : public Registry
{
public:
    // A value as raw registry bytes. A string's closing NUL is part of data and counts in its
    // size, so tests can also store strings without one.
    struct Value
    {
        quint32 type;
        QByteArray data;
    };

    QSet<QByteArray> keys;          // full paths, lower case
    QMap<QByteArray, Value> values; // lower-case path + "|" + lower-case name
    QSet<QByteArray> readOnlyKeys;  // open with full access is denied
    // Compared exactly with the subKey argument, case included, unlike the lower-cased paths
    // above. A nested key is therefore named by the whole text passed in, such as
    // "Software\\Kelmaris\\Quorvid".
    QSet<QByteArray> failCreate;    // subkey names whose creation fails
    // Subkey names that createKey() still makes and returns a handle for, but that openKey()
    // refuses even though the key exists.
    QSet<QByteArray> failOpenAfterCreate;
    bool failSet = false;
    // Affects queryValueData() only. queryValueInfo() still reports type and size, so the failure
    // appears after the type has been accepted.
    bool failQueryData = false;
    // The paths keep the case they were opened with, which lets browserCheck() compare them
    // directly with BrowserKey.
    QMap<Key, QByteArray> open; // handles not closed yet
    // Counts every handle given out and never goes down when one is closed. handle() also derives
    // the next key number from it, so a closed handle's number is not used again.
    int opened = 0;

    // Adds the key along with the value, so a value never exists under a key that openKey() would
    // report as missing. The data is stored as given, with no NUL added.
    void setValue(const QByteArray &path, const QByteArray &name, quint32 type, QByteArray data)
    {
        addKey(path);
        values.insert(path.toLower() + '|' + name.toLower(), {type, std::move(data)});
    }
    std::optional<Value> value(const QByteArray &path, const QByteArray &name) const
    {
        const auto it = values.constFind(path.toLower() + '|' + name.toLower());
        return it == values.constEnd() ? std::nullopt : std::optional(*it);
    }
    void addKey(const QByteArray &path) { keys.insert(path.toLower()); }

    // An existing key is simply opened again, since adding its path to the set twice changes
    // nothing. readOnlyKeys is not consulted here, and parent keys of a nested path are not
    // recorded.
    std::optional<Key> createKey(Key parent, const QByteArray &subKey) override
    {
        const auto path = childPath(parent, subKey);
        if (!path || failCreate.contains(subKey))
            return std::nullopt;
        addKey(*path);
        return handle(*path);
    }
    std::optional<Key> openKey(Key parent, const QByteArray &subKey, Access access) override
    {
        const auto path = childPath(parent, subKey);
        if (!path || !keys.contains(path->toLower()))
            return std::nullopt;
        // Only a request for full access is turned down, so the same key still opens with KeyRead.
        if (access == Access::KeyAllAccess && readOnlyKeys.contains(path->toLower()))
            return std::nullopt;
        if (failOpenAfterCreate.contains(subKey))
            return std::nullopt;
        return handle(*path);
    }
    std::optional<ValueInfo> queryValueInfo(Key key, const QByteArray &name) override
    {
        // A handle that was closed or never given out yields nothing, the same answer as for a
        // missing value.
        const auto v = open.contains(key) ? value(open.value(key), name) : std::nullopt;
        if (!v)
            return std::nullopt;
        return ValueInfo{v->type, quint32(v->data.size())};
    }
    std::optional<QByteArray> queryValueData(Key key, const QByteArray &name) override
    {
        const auto v = open.contains(key) ? value(open.value(key), name) : std::nullopt;
        if (!v || failQueryData)
            return std::nullopt;
        return v->data;
    }
    bool setStringValue(Key key, const QByteArray &name, const QByteArray &text) override
    {
        if (failSet || !open.contains(key))
            return false;
        // The closing NUL is added here, so a caller passing "1" leaves the two bytes '1' and 0 in
        // the store.
        setValue(open.value(key), name, RegSz, text + '\0');
        return true;
    }
    void closeKey(Key key) override
    {
        // qFatal() ends the whole test program, so closing a handle twice cannot go unnoticed. The
        // tests that call Release() twice rely on this.
        if (!open.remove(key))
            qFatal("closed a key that is not open");
    }

private:
    // Accepts the two root keys or a handle that is still open. Any other parent gives no path,
    // which makes createKey() and openKey() fail too.
    std::optional<QByteArray> childPath(Key parent, const QByteArray &subKey) const
    {
        QByteArray base;
        if (parent == HkeyCurrentUser)
            base = "HKEY_CURRENT_USER";
        else if (parent == HkeyClassesRoot)
            base = "HKEY_CLASSES_ROOT";
        else if (open.contains(parent))
            base = open.value(parent);
        else
            return std::nullopt;
        return base + '\\' + subKey;
    }
    Key handle(const QByteArray &path)
    {
        // The first handle is 101, the next 102, and so on, whether or not earlier ones were
        // closed.
        const Key key = Key(100 + ++opened);
        open.insert(key, path);
        return key;
    }
};

// Returns the message of the Exception that run throws, or an empty string if it throws nothing.
// Exceptions of other types pass through to the caller.
QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as tests, calling init() before and cleanup() after each one, and
// for each row of a data-driven test. A slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void integerRule_data();
    void integerRule();

    void firstStartWithoutSettingsFile();
    void firstStartSeedsRegistryThenRegistryCounts();
    void numberSoundFailsEveryStart();
    void handEditedStoreKeepsItsSettingsKey();
    void registrySound_data();
    void registrySound();
    void registryFailures_data();
    void registryFailures();
    void storeFailuresKeepTheirCause_data();
    void storeFailuresKeepTheirCause();
    void createdSubkeyThatDoesNotOpen();
    void dialogFilter_data();
    void dialogFilter();
    void dialogFilterOfWholeFiles_data();
    void dialogFilterOfWholeFiles();
    void startupFileThatCannotBeRead_data();
    void startupFileThatCannotBeRead();
    void browserCheck_data();
    void browserCheck();
    void releaseClosesEveryKey();

private:
    NativeFileSystem m_fs;
    // The closing slash is needed because file names are appended directly, as
    // dialogFilterOfWholeFiles() does with "Quorvid.dat".
    QByteArray programFolder() const { return QFile::encodeName(m_program->path()) + '/'; }
    void writeSettings(const QByteArray &text)
    {
        writeFile(m_program->filePath(QStringLiteral("Quorvid.dat")), text);
    }
    // Must agree with FileRegistry::defaultStorePath() once init() has pointed XDG_CONFIG_HOME at
    // m_config. firstStartWithoutSettingsFile() checks that the two are equal.
    QString storePath() const { return m_config->filePath(QStringLiteral("Kelmaris/Quorvid.reg")); }
    // One start's settings steps against the store file, as FormCreate runs them.
    bool startWithStore()
    {
        FileRegistry registry(FileRegistry::defaultStorePath(), m_fs, [] { return false; });
        // Declared after the registry so that it is destroyed first: its destructor closes keys
        // through the registry, which must still exist then.
        SettingsStore store(registry, m_fs, programFolder());
        return store.LoadSound();
    }
    QByteArray storedSound()
    {
        // A new FileRegistry on the same path sees what reached the file, not what an earlier
        // object holds in memory. A missing key or a value that is no string comes back as a
        // marker text, so a failed comparison shows which it was.
        FileRegistry registry(storePath(), m_fs, [] { return false; });
        const auto key =
            registry.openKey(Registry::HkeyCurrentUser, "Software\\Kelmaris\\Quorvid\\Settings",
                             Registry::Access::KeyRead);
        if (!key)
            return "no key";
        const auto info = registry.queryValueInfo(*key, "Sound");
        if (!info || info->type != Registry::RegSz)
            return "no string";
        return *registry.queryValueData(*key, "Sound");
    }

    // Held by pointer so that init() can put a new folder in place for each run. Replacing the
    // pointer deletes the previous QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_config;
    QByteArray m_savedConfigHome;
    bool m_configHomeWasSet = false;
};

void TestSettings::init()
{
    m_program = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid() && m_config->isValid());
    // Whether the variable existed is kept apart from its value, because an unset variable and an
    // empty one both read back as empty bytes and must be restored differently.
    m_configHomeWasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Redirects the default store path into the temporary folder, so tests that use it stay away
    // from the real user's configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestSettings::cleanup()
{
    // Writing the saved bytes back unconditionally would turn a variable that was unset into one
    // that is set but empty.
    if (m_configHomeWasSet)
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

// The default of 77 is not the valid result of any row, so an expected 77 means that the text was
// refused.
void TestSettings::integerRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("expected"); // the default is 77

    const qint32 min = std::numeric_limits<qint32>::min();
    const qint32 max = std::numeric_limits<qint32>::max();
    QTest::addRow("decimal") << QByteArray("1") << 1;
    QTest::addRow("zero") << QByteArray("0") << 0;
    QTest::addRow("plus sign") << QByteArray("+12") << 12;
    QTest::addRow("minus sign") << QByteArray("-12") << -12;
    // Eighteen digits, yet the value is 42: the limit is on the value, not on the length of the
    // text.
    QTest::addRow("leading zeros") << QByteArray("000000000000000042") << 42;
    QTest::addRow("leading spaces") << QByteArray("   7") << 7;
    QTest::addRow("spaces before a sign") << QByteArray("  -7") << -7;
    QTest::addRow("largest") << QByteArray("2147483647") << max;
    QTest::addRow("one over the largest") << QByteArray("2147483648") << 77;
    QTest::addRow("smallest") << QByteArray("-2147483648") << min;
    QTest::addRow("one under the smallest") << QByteArray("-2147483649") << 77;
    QTest::addRow("far too long") << QByteArray("99999999999999999999999") << 77;
    QTest::addRow("dollar hex") << QByteArray("$1f") << 31;
    QTest::addRow("0x hex") << QByteArray("0x1F") << 31;
    QTest::addRow("0X hex") << QByteArray("0X10") << 16;
    // Hex digits fill the 32 bits as they stand, so $FFFFFFFF is -1 and 0x80000000 is the smallest
    // number. Decimal text is held to the signed range instead: 2147483648, the same bits as
    // 0x80000000, gives the default.
    QTest::addRow("hex all bits is -1") << QByteArray("$FFFFFFFF") << -1;
    QTest::addRow("hex sign bit") << QByteArray("0x80000000") << min;
    QTest::addRow("hex with leading zeros") << QByteArray("$000000001") << 1;
    QTest::addRow("hex needing 33 bits") << QByteArray("$100000000") << 77;
    // Leading spaces are allowed before decimal digits, a sign or $, but not before 0x. This row
    // and the next hold the two hex prefixes apart.
    QTest::addRow("spaces before 0x") << QByteArray(" 0x10") << 77;
    QTest::addRow("spaces before $") << QByteArray(" $10") << 16;
    QTest::addRow("0x alone") << QByteArray("0x") << 77;
    QTest::addRow("$ alone") << QByteArray("$") << 77;
    QTest::addRow("sign before $") << QByteArray("-$1") << 77;
    QTest::addRow("sign after 0x") << QByteArray("0x-1") << 77;
    QTest::addRow("hex letter without prefix") << QByteArray("1f") << 77;
    QTest::addRow("trailing space") << QByteArray("1 ") << 77;
    QTest::addRow("trailing junk") << QByteArray("12abc") << 77;
    QTest::addRow("hex trailing junk") << QByteArray("$1g") << 77;
    QTest::addRow("sign alone") << QByteArray("-") << 77;
    QTest::addRow("empty") << QByteArray("") << 77;
    QTest::addRow("spaces only") << QByteArray("   ") << 77;
    QTest::addRow("tab is no space") << QByteArray("\t1") << 77;
    QTest::addRow("yes") << QByteArray("yes") << 77;
}

void TestSettings::integerRule()
{
    QFETCH(QByteArray, text);
    QFETCH(qint32, expected);
    QCOMPARE(integerOrDefault(text, 77), expected);
}

// With no settings file each step gives its default without an error, and the first start still
// stores Sound as "0".
void TestSettings::firstStartWithoutSettingsFile()
{
    FileRegistry registry(FileRegistry::defaultStorePath(), m_fs, [] { return false; });
    QCOMPARE(registry.storePath(), QFile::encodeName(storePath()));
    SettingsStore store(registry, m_fs, programFolder());
    QCOMPARE(store.LoadSound(), false);
    QCOMPARE(store.BuildDialogFilter(), QString());
    QCOMPARE(store.CheckBrowser(), false);
    store.Release();
    // The explicit length of 2 keeps the closing NUL in the expected bytes. Built from the literal
    // alone, the array would end after "0".
    QCOMPARE(storedSound(), QByteArray("0\0", 2));
}

// The settings file supplies Sound only while the registry has no Settings key. After that the
// stored value decides, so every later rewrite of the file here says the opposite of what is
// expected.
void TestSettings::firstStartSeedsRegistryThenRegistryCounts()
{
    writeSettings("[Settings]\nSound=1\n");
    QCOMPARE(startWithStore(), true);
    QCOMPARE(storedSound(), QByteArray("1\0", 2));

    // From now on the file's Sound has no effect.
    writeSettings("[Settings]\nSound=0\n");
    QCOMPARE(startWithStore(), true);
    QCOMPARE(storedSound(), QByteArray("1\0", 2));

    // The user sets the stored value to "0": the next start is silent.
    {
        // The inner block destroys this registry before the next start opens the same store file.
        FileRegistry registry(storePath(), m_fs, [] { return false; });
        const auto key =
            registry.openKey(Registry::HkeyCurrentUser, "Software\\Kelmaris\\Quorvid\\Settings",
                             Registry::Access::KeyAllAccess);
        QVERIFY(key);
        QVERIFY(registry.setStringValue(*key, "Sound", "0"));
    }
    writeSettings("[Settings]\nSound=1\n");
    QCOMPARE(startWithStore(), false);
}

void TestSettings::numberSoundFailsEveryStart()
{
    writeFile(storePath(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"
              "\"Sound\"=dword:00000001\n");
    writeSettings("[Settings]\nSound=1\n");
    // The second pass shows that the first failure neither repaired nor removed the value. The
    // settings file holds a valid Sound=1 throughout, so the error also shows that the file is not
    // used as a fallback.
    for (int start = 0; start < 2; ++start) {
        QCOMPARE(errorOf([this] { startWithStore(); }),
                 QStringLiteral("Invalid data type for 'Sound'"));
    }
    // Nothing replaced the user's value.
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"Sound\"=dword:00000001"));
}

// A backslash at the end of a line can mark a continuation in .reg files, so a key header written
// after this line could be taken as part of it. Three starts must leave exactly one Settings
// header and the odd line unchanged.
void TestSettings::handEditedStoreKeepsItsSettingsKey()
{
    // A line the store does not understand, ending in "\\", where the first start writes next.
    writeFile(storePath(), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid]\r\n"
                           "\"Note\"=hex:see,below,\\\\\r\n");
    writeSettings("[Settings]\nSound=1\n");
    QCOMPARE(startWithStore(), true);
    // Later starts find the Settings key, so the file's Sound no longer counts.
    writeSettings("[Settings]\nSound=0\n");
    QCOMPARE(startWithStore(), true);
    QCOMPARE(startWithStore(), true);
    const QByteArray text = readFile(storePath());
    QCOMPARE(text.count("[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]"), 1);
    QVERIFY(text.contains("\"Note\"=hex:see,below,\\\\\r\n"));
}

// The data column holds the raw stored bytes. In rows with an error text the expected column only
// sets the starting value of sound, since nothing is returned to compare.
void TestSettings::registrySound_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("error");

    QTest::addRow("string 1") << quint32(Registry::RegSz) << QByteArray("1\0", 2) << true
                              << QString();
    QTest::addRow("string 0") << quint32(Registry::RegSz) << QByteArray("0\0", 2) << false
                              << QString();
    QTest::addRow("expandable string 1")
        << quint32(Registry::RegExpandSz) << QByteArray("1\0", 2) << true << QString();
    // Any number other than zero turns the sound on: 0x10 is 16. Text that is not a whole number,
    // such as "1x" or "yes" below, falls back to off.
    QTest::addRow("0x prefix") << quint32(Registry::RegSz) << QByteArray("0x10\0", 5) << true
                               << QString();
    QTest::addRow("$ prefix zero")
        << quint32(Registry::RegSz) << QByteArray("$0\0", 3) << false << QString();
    QTest::addRow("text after the digits")
        << quint32(Registry::RegSz) << QByteArray("1x\0", 3) << false << QString();
    QTest::addRow("yes") << quint32(Registry::RegSz) << QByteArray("yes\0", 4) << false
                         << QString();
    QTest::addRow("no data") << quint32(Registry::RegSz) << QByteArray() << false << QString();
    QTest::addRow("no closing NUL")
        << quint32(Registry::RegSz) << QByteArray("1") << true << QString();
    // The six bytes are '1', NUL and "junk". Reading stops at the NUL, so the text is "1" and the
    // sound is on.
    QTest::addRow("text ends at its NUL")
        << quint32(Registry::RegSz) << QByteArray("1\0junk", 6) << true << QString();
    // The four bytes are the number 1, but the type alone decides: a value that is not a string is
    // an error whatever it holds.
    QTest::addRow("number") << quint32(Registry::RegDword) << QByteArray("\1\0\0\0", 4) << false
                            << QStringLiteral("Invalid data type for 'Sound'");
    QTest::addRow("binary") << quint32(Registry::RegBinary) << QByteArray("1") << false
                            << QStringLiteral("Invalid data type for 'Sound'");
}

void TestSettings::registrySound()
{
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, expected);
    QFETCH(QString, error);

    FakeRegistry registry;
    registry.setValue(SettingsKey, "Sound", type, data);
    // Sound=0 here makes sure that a true result can only have come from the registry.
    writeSettings("[Settings]\nSound=0\n[Filters]\na=A|*.a\n");
    SettingsStore store(registry, m_fs, programFolder());
    // Starts as the opposite of the expected value, so the comparison below fails if LoadSound()
    // returns the wrong value or the assignment is never made.
    bool sound = !expected;
    QCOMPARE(errorOf([&] { sound = store.LoadSound(); }), error);
    if (error.isEmpty())
        QCOMPARE(sound, expected);
    // A later start leaves the stored value alone.
    QCOMPARE(registry.value(SettingsKey, "Sound")->data, data);
    store.Release();
    QVERIFY(registry.open.isEmpty());
}

void TestSettings::registryFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");
    QTest::addRow("subkey cannot be created")
        << QStringLiteral("create") << QStringLiteral("Failed to create key Settings");
    // The message names Settings even though the program's key fails as well, so the user gets the
    // same text in both cases.
    QTest::addRow("program key cannot be created")
        << QStringLiteral("create program") << QStringLiteral("Failed to create key Settings");
    QTest::addRow("value cannot be set")
        << QStringLiteral("set") << QStringLiteral("Failed to set data for 'Sound'");
    QTest::addRow("data cannot be read")
        << QStringLiteral("query") << QStringLiteral("Failed to get data for 'Sound'");
}

void TestSettings::registryFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);

    FakeRegistry registry;
    if (failure == QLatin1String("create"))
        registry.failCreate.insert("Settings");
    if (failure == QLatin1String("create program")) {
        registry.failCreate.insert("Software\\Kelmaris\\Quorvid");
        registry.failCreate.insert("Settings");
    }
    if (failure == QLatin1String("set"))
        registry.failSet = true;
    if (failure == QLatin1String("query")) {
        // The value must exist beforehand. Without the Settings key LoadSound() would take the
        // path of a first start and not read any stored data.
        registry.setValue(SettingsKey, "Sound", Registry::RegSz, QByteArray("1\0", 2));
        registry.failQueryData = true;
    }
    registry.addKey(BrowserKey);
    writeSettings("[Settings]\nSound=1\n");
    {
        SettingsStore store(registry, m_fs, programFolder());
        // LoadSound() throws after it may already have opened keys. Release() has to close them,
        // and the second call must find nothing left, since the fake aborts on a repeated close.
        QCOMPARE(errorOf([&] { store.LoadSound(); }), error);
        // FormCreate stops here and releases the stores.
        store.Release();
        QVERIFY(registry.open.isEmpty());
        store.Release();
    }
    QVERIFY(registry.open.isEmpty());
    // In the query case the test itself stored the value. In the others a failed first start must
    // leave none behind.
    if (failure != QLatin1String("query"))
        QVERIFY(!registry.value(SettingsKey, "Sound"));
}

// Here creation succeeds and only the later opening for writing fails. That is no error: the sound
// still follows the settings file, and nothing is stored.
void TestSettings::createdSubkeyThatDoesNotOpen()
{
    FakeRegistry registry;
    registry.failOpenAfterCreate.insert("Settings");
    writeSettings("[Settings]\nSound=1\n");
    SettingsStore store(registry, m_fs, programFolder());
    QCOMPARE(errorOf([&] { QCOMPARE(store.LoadSound(), true); }), QString());
    QVERIFY(!registry.value(SettingsKey, "Sound"));
    store.Release();
    QVERIFY(registry.open.isEmpty());
}

void TestSettings::dialogFilter_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    // The names z, b, A are out of alphabetical order, so a sorted result would fail.
    QTest::addRow("values in file order, each closed by |")
        << QByteArray("[Filters]\r\nz=Lists|*.fpt\r\nb=Text|*.txt;*.text\r\nA=All|*\r\n")
        << QStringLiteral("Lists|*.fpt|Text|*.txt;*.text|All|*|");
    QTest::addRow("empty value adds a lone |")
        << QByteArray("[Filters]\na=A|*.a\nempty=\nb=B|*.b\n") << QStringLiteral("A|*.a||B|*.b|");
    QTest::addRow("line without = is no filter") << QByteArray("[Filters]\nloose\n") << QString();
    // Names are compared without regard to case, and a lookup returns the first match. The list
    // holds both a and A, each lookup finds 1, and the result is "1|1|".
    QTest::addRow("duplicate key gives its first value twice")
        << QByteArray("[Filters]\na=1\nA=2\n") << QStringLiteral("1|1|");
    QTest::addRow("section name in other case")
        << QByteArray("[FILTERS]\na=A|*\n") << QStringLiteral("A|*|");
    // Blanks around the name and outside the quotes are dropped together with the quotes, while
    // those inside the quotes belong to the value.
    QTest::addRow("quotes and blanks")
        << QByteArray("[Filters]\n a = \" All files |*\" \n") << QStringLiteral(" All files |*|");
    QTest::addRow("8-bit text decoded")
        << QByteArray("[Filters]\na=Fich\xC3\xA9s|*.f\n")
#ifdef Q_OS_WIN // 8-bit text is the ANSI code page there, as Windows' profile function has it
        << QString::fromLocal8Bit("Fich\xC3\xA9s|*.f|");
#else
        << QStringLiteral("Fich\u00E9s|*.f|");
#endif
    QTest::addRow("no Filters section") << QByteArray("[Settings]\nSound=1\n") << QString();
    QTest::addRow("empty Filters section") << QByteArray("[Filters]\n[Other]\na=1\n") << QString();

    QByteArray longValue = "Long|";
    // Grows the value past 1500 bytes, well over the limit of 1023. The numbers make each piece
    // different, so a cut at the wrong place shows. The filter after it must still be read whole.
    while (longValue.size() < 1500)
        longValue += "*.x" + QByteArray::number(longValue.size()) + ';';
    QTest::addRow("value cut to 1023 characters")
        << QByteArray("[Filters]\nlong=" + longValue + "\nnext=N|*.n\n")
        << QString::fromLatin1(longValue.left(1023)) + QStringLiteral("|N|*.n|");

    // 700 names of 11 bytes overflow the 8192-byte key list; the cut name is no key.
    QByteArray many = "[Filters]\n";
    QString manyExpected;
    for (int i = 0; i < 700; ++i) {
        many += "filter" + QByteArray::number(10000 + i) + "=v\n";
        // With its closing NUL each name takes 12 bytes, so 682 whole names fill 8184 of the 8192
        // bytes. The 683rd is cut to fit the rest, matches no line and gets "*.*", and the
        // remaining names are dropped.
        if (i < 682)
            manyExpected += QStringLiteral("v|");
    }
    QTest::addRow("name cut by the key list gets *.*")
        << many << manyExpected + QStringLiteral("*.*|");
}

void TestSettings::dialogFilter()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    writeSettings(text);
    FakeRegistry registry;
    SettingsStore store(registry, m_fs, programFolder());
    // The filter needs no earlier LoadSound(): it comes from the settings file, and the registry
    // here is empty.
    QCOMPARE(store.BuildDialogFilter(), expected);
}

namespace {

// text as a Windows editor saves it in "Unicode": UTF-16LE after its mark.
QByteArray utf16le(const QString &text)
{
    // An encoder made without the WriteBom flag writes no byte order mark, so the two mark bytes
    // are put in front by hand.
    QStringEncoder toUtf16(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(toUtf16(text));
}

} // namespace

void TestSettings::dialogFilterOfWholeFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("subFolder"); // of the program folder, where the program lies
    QTest::addColumn<QString>("expected");

    // The file is read from the distribution folder at run time, so a change to its filters has to
    // be matched by the expected text of this row.
    QFile shipped(QStringLiteral(QUORVID_DIST_DIR "/Quorvid.dat"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QTest::addRow("the shipped file") << shipped.readAll() << QByteArray()
                                      << "All files|*|Fingerprint lists|*.fpt|Text files|*.txt|";

    // Neither the # line nor the "Text Text files" line has an =, so neither yields a filter. The
    // other two keep their order.
    QTest::addRow("a # line and a filter switched off by deleting its =")
        << QByteArray("; Quorvid settings\r\n[Settings]\r\nSound=0\r\n\r\n[Filters]\r\n"
                      "# lists first, then all files\r\n"
                      "Lists=Fingerprint lists|*.fpt\r\n"
                      "Text Text files|*.txt\r\n"
                      "All=All files|*.*\r\n")
        << QByteArray() << "Fingerprint lists|*.fpt|All files|*.*|";
    // Some old DOS tools end a text file with this byte. It must not become part of the last
    // filter's pattern.
    QTest::addRow("0x1A after the last filter")
        << QByteArray("[Filters]\r\nLists=Fingerprint lists|*.fpt\r\nText=Text files|*.txt\x1A")
        << QByteArray() << "Fingerprint lists|*.fpt|Text files|*.txt|";
    QTest::addRow("0x1A on a line of its own at the end")
        << QByteArray("[Filters]\r\nLists=Fingerprint lists|*.fpt\r\nText=Text files|*.txt\r\n"
                      "\x1A")
        << QByteArray() << "Fingerprint lists|*.fpt|Text files|*.txt|";
    // Without its closing bracket, [Extra does not start a section, so Text still belongs to
    // Filters. The complete [Settings] header does end it, which keeps More out.
    QTest::addRow("[Extra after [Filters]")
        << QByteArray("[Filters]\nLists=Fingerprint lists|*.fpt\n[Extra\nText=Text files|*.txt\n"
                      "[Settings]\nSound=1\nMore=Other|*.o\n")
        << QByteArray() << "Fingerprint lists|*.fpt|Text files|*.txt|";
    QTest::addRow("saved as UTF-16LE")
        << utf16le(QStringLiteral("[Settings]\r\nSound=0\r\n[Filters]\r\n"
                                  "Listes=Listes d'empreintes|*.fpt\r\n"
                                  "Textes=Textes \u00E9crits|*.txt\r\n"
                                  "Tout=Tous les fichiers|*.*\r\n"))
        << QByteArray()
        << QStringLiteral(
               "Listes d'empreintes|*.fpt|Textes \u00E9crits|*.txt|Tous les fichiers|*.*|");
    // The single byte 0xE9 followed by a slash is not valid UTF-8, so the path has to be passed on
    // as bytes: a round trip through QString could change it.
    QTest::addRow("program folder named with the byte 0xE9")
        << QByteArray("[Filters]\r\nLists=Fingerprint lists|*.fpt\r\nAll=All files|*.*\r\n")
        << QByteArray("caf\xE9/") << "Fingerprint lists|*.fpt|All files|*.*|";
}

void TestSettings::dialogFilterOfWholeFiles()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: names of any bytes and mode bits");
#else
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, subFolder);
    QFETCH(QString, expected);

    // Written through POSIX calls: the folder's name may be no UTF-8.
    const QByteArray folder = programFolder() + subFolder;
    if (!subFolder.isEmpty())
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const int fd = m_fs.createNew(folder + "Quorvid.dat", 0666);
    QVERIFY(fd >= 0);
    QCOMPARE(m_fs.write(fd, text.constData(), text.size()), qint64(text.size()));
    QCOMPARE(m_fs.close(fd), 0);

    FakeRegistry registry;
    QString filter;
    {
        SettingsStore store(registry, m_fs, folder);
        filter = store.BuildDialogFilter();
    }
    // The clean-up comes before the comparison of the filter because a failing QCOMPARE returns at
    // once and would leave the folder behind.
    if (!subFolder.isEmpty()) {
        // QTemporaryDir cannot name this folder to remove it.
        QCOMPARE(::unlink(folder + "Quorvid.dat"), 0);
        QCOMPARE(::rmdir(folder.constData()), 0);
    }
    QCOMPARE(filter, expected);
#endif
}

void TestSettings::startupFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("file"); // "store" or "settings"
    QTest::addColumn<QString>("kind");
    // Two files times four kinds gives eight rows, with names such as "store: FIFO".
    for (const char *file : {"store", "settings"}) {
        for (const char *kind : {"FIFO", "folder", "link to /dev/zero", "larger than 64 MiB"}) {
            QTest::addRow("%s: %s", file, kind)
                << QString::fromLatin1(file) << QString::fromLatin1(kind);
        }
    }
}

void TestSettings::startupFileThatCannotBeRead()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs and symbolic links");
#else
    QFETCH(QString, file);
    QFETCH(QString, kind);
    writeSettings("[Settings]\nSound=1\n[Filters]\na=All files|*\n");
    const QString path = file == QLatin1String("store")
                             ? storePath()
                             : m_program->filePath(QStringLiteral("Quorvid.dat"));
    const QByteArray bytes = QFile::encodeName(path);
    // Clears the regular file that writeSettings() has just made, so that something else can take
    // its place. In the store rows there is nothing to remove yet.
    QFile::remove(path);
    // The store's subfolder does not exist in the new configuration folder, and mkfifo(),
    // symlink() and the file write all need it.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(bytes.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("link to /dev/zero")) {
        QCOMPARE(::symlink("/dev/zero", bytes.constData()), 0);
    } else {
        // The beginning is valid text, so the size is the only ground for refusing the file.
        writeFile(path, file == QLatin1String("store")
                            ? QByteArray("REGEDIT4\n")
                            : QByteArray("[Settings]\nSound=1\n[Filters]\na=All files|*\n"));
        // truncate() lengthens the file to 67108865 bytes, one more than 64 MiB, without the test
        // writing them.
        QCOMPARE(::truncate(bytes.constData(), off_t(64 * 1024 * 1024 + 1)), 0);
    }

    // The start-up steps as FormCreate runs them, stopping at the first error.
    QElapsedTimer clock;
    clock.start();
    QString error;
    bool sound = false;
    QString filter;
    {
        // The inner block ends before the clock is read, so the time covers the destructors of
        // both objects as well.
        FileRegistry registry(storePath(), m_fs, [] { return true; });
        SettingsStore store(registry, m_fs, programFolder());
        error = errorOf([&] {
            sound = store.LoadSound();
            filter = store.BuildDialogFilter();
            store.CheckBrowser();
        });
    }
    const qint64 elapsed = clock.elapsed();

    if (file == QLatin1String("store")) {
        // The store cannot take the first start's Sound: the error of a key that cannot be made.
        QCOMPARE(error, QStringLiteral("Failed to create key Settings"));
        // LoadSound() has thrown, so BuildDialogFilter() was not reached and the filter is still
        // empty.
        QCOMPARE(filter, QString());
        // What stands in the store's place is left as it was.
        const QFileInfo info(path);
        QCOMPARE(info.isSymLink(), kind == QLatin1String("link to /dev/zero"));
        QCOMPARE(info.isDir(), kind == QLatin1String("folder"));
    } else {
        // The settings file gives its defaults.
        QCOMPARE(error, QString());
        // The file's text says Sound=1, so a silent start shows that its content was not used. The
        // default is then stored as on any first start.
        QVERIFY(!sound);
        QCOMPARE(filter, QString());
        QCOMPARE(storedSound(), QByteArray("0\0", 2));
    }
    // A FIFO or device read as a file would hang or run for minutes; five seconds is the bound of
    // an optimised build on a busy machine (one start took 1.2 s at a load of 66), and the
    // sanitizers' builds get ten.
#if defined(__SANITIZE_ADDRESS__)
    const qint64 bound = 10000;
#else
    const qint64 bound = 5000;
#endif
    QVERIFY2(elapsed < bound, qPrintable(QString::number(elapsed)));
#endif
}

// The call column is an int because the fault's enum is cast for the table and cast back in the
// test. The part of each expected message after the colon is the system's text for the error code,
// such as "Permission denied" for EACCES.
void TestSettings::storeFailuresKeepTheirCause_data()
{
    QTest::addColumn<bool>("storeExists");
    QTest::addColumn<int>("call"); // FaultyFileSystem::Call
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("error");

    // The first start saves the store three times: the program's key, Settings, Sound.
    QTest::addRow("a full disk at the program's key")
        << false << int(FaultyFileSystem::Write) << ENOSPC << 1
        << QStringLiteral("Failed to create key Settings: No space left on device");
    // The third write is the one that saves Sound. Both keys are saved by then, so the message
    // names the value and not the key.
    QTest::addRow("a full disk at Sound")
        << false << int(FaultyFileSystem::Write) << ENOSPC << 3
        << QStringLiteral("Failed to set data for 'Sound': No space left on device");
    QTest::addRow("the store's folder cannot be made")
        << false << int(FaultyFileSystem::MakeFolders) << EACCES << 1
        << QStringLiteral("Failed to create key Settings: Permission denied");
    // The file must exist for a read to be tried at all, hence true in the first column.
    QTest::addRow("the store cannot be read")
        << true << int(FaultyFileSystem::Read) << EIO << 1
        << QStringLiteral("Failed to create key Settings: Input/output error");
}

// The user reads why the store could not take the first start's Sound.
void TestSettings::storeFailuresKeepTheirCause()
{
    QFETCH(bool, storeExists);
    QFETCH(int, call);
    QFETCH(int, errorCode);
    QFETCH(int, occurrence);
    QFETCH(QString, error);

    // A well-formed store with an unrelated key, so that only the injected fault can cause the
    // error.
    if (storeExists)
        writeFile(storePath(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n");
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Call(call), errorCode, occurrence);
    FileRegistry registry(storePath(), fs, [] { return false; });
    // The settings file goes through the ordinary file system, so the fault and the count of
    // occurrences concern the store's file alone.
    SettingsStore store(registry, m_fs, programFolder());
    QCOMPARE(errorOf([&] { store.LoadSound(); }), error);
    // A failed save or read must still close its file.
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestSettings::browserCheck_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("expected");
    QTest::addRow("command key present") << QStringLiteral("present") << true;
    QTest::addRow("no command key") << QStringLiteral("missing") << false;
    // On Windows the check asks only to read (a normal user may not have more).
    QTest::addRow("command key open for reading only")
        << QStringLiteral("read only") << (Registry::BrowserCheckAccess == Registry::Access::KeyRead);
}

void TestSettings::browserCheck()
{
    QFETCH(QString, setup);
    QFETCH(bool, expected);
    FakeRegistry registry;
    if (setup != QLatin1String("missing"))
        registry.addKey(BrowserKey);
    if (setup == QLatin1String("read only"))
        registry.readOnlyKeys.insert(BrowserKey.toLower());

    SettingsStore store(registry, m_fs, programFolder());
    // Needed for the checks that follow: it leaves the program's key open, and CheckBrowser() is
    // then expected to close it.
    store.LoadSound();
    QCOMPARE(registry.open.size(), 1); // the program's key
    QCOMPARE(store.CheckBrowser(), expected);
    // The program's key is closed; the browser key stays open until the release.
    const QList<QByteArray> open = registry.open.values();
    QCOMPARE(open, expected ? QList<QByteArray>{BrowserKey} : QList<QByteArray>{});
    store.Release();
    QVERIFY(registry.open.isEmpty());
}

void TestSettings::releaseClosesEveryKey()
{
    FakeRegistry registry;
    registry.addKey(BrowserKey);
    {
        SettingsStore store(registry, m_fs, programFolder());
        store.LoadSound();
        store.BuildDialogFilter();
        QVERIFY(!registry.open.isEmpty());
        // No CheckBrowser: the destructor releases what LoadSound left open.
    }
    QVERIFY(registry.open.isEmpty());
    // First start: program key, Settings created, Settings opened to be written.
    QCOMPARE(registry.opened, 3);

    {
        SettingsStore store(registry, m_fs, programFolder());
        // The first start found no settings file and stored "0", so this start reads that value
        // and opens Settings instead of creating it.
        QCOMPARE(store.LoadSound(), false);
        QCOMPARE(store.CheckBrowser(), true);
        store.Release();
        store.Release();
    }
    QVERIFY(registry.open.isEmpty());
    // Later start: program key, Settings opened to be read, browser key.
    QCOMPARE(registry.opened, 6);
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The .moc file is
// included below because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
