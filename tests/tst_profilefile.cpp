#include "winapi/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void valueCutToBuffer_data();
    void valueCutToBuffer();
    void keyNames_data();
    void keyNames();
    void keyListCutToBuffer_data();
    void keyListCutToBuffer();
    void keyListOfProgramBuffer();
    void missingFile();

private:
    QByteArray write(const QByteArray &text);

    QTemporaryDir m_dir;
    int m_files = 0;
};

QByteArray TestProfileFile::write(const QByteArray &text)
{
    const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write fixture");
    return QFile::encodeName(path);
}

void TestProfileFile::value_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray basic = "[Settings]\nSound=1\n";
    QTest::addRow("plain") << basic << QByteArray("Settings") << QByteArray("Sound")
                           << QByteArray("1");
    QTest::addRow("section and key in other case")
        << basic << QByteArray("SETTINGS") << QByteArray("sOUND") << QByteArray("1");
    QTest::addRow("CR LF lines") << QByteArray("[A]\r\nk=v\r\nj=w\r\n") << QByteArray("A")
                                 << QByteArray("j") << QByteArray("w");
    QTest::addRow("lone CR ends a line")
        << QByteArray("[A]\rk=v\rj=w") << QByteArray("A") << QByteArray("j") << QByteArray("w");
    QTest::addRow("last line without LF")
        << QByteArray("[A]\nk=v") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    QTest::addRow("blanks around everything")
        << QByteArray("  [ A ]  \n\t k \t=\t v w \t\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v w");
    QTest::addRow("double quotes keep blanks") << QByteArray("[A]\nk=\" v \"\n") << QByteArray("A")
                                               << QByteArray("k") << QByteArray(" v ");
    QTest::addRow("single quotes keep blanks")
        << QByteArray("[A]\nk=' v '\n") << QByteArray("A") << QByteArray("k") << QByteArray(" v ");
    QTest::addRow("doubled quotes leave one pair")
        << QByteArray("[A]\nk=\"\"v\"\"\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("\"v\"");
    QTest::addRow("unmatched quotes stay")
        << QByteArray("[A]\nk=\"v'\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"v'");
    QTest::addRow("lone quote stays")
        << QByteArray("[A]\nk=\"\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"");
    QTest::addRow("empty value is found, not defaulted")
        << QByteArray("[A]\nk=\n") << QByteArray("A") << QByteArray("k") << QByteArray("");
    QTest::addRow("value up to the line end, = included")
        << QByteArray("[A]\nk=a=b\n") << QByteArray("A") << QByteArray("k") << QByteArray("a=b");
    QTest::addRow("semicolon after a value belongs to it")
        << QByteArray("[A]\nk=v ;note\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v ;note");
    QTest::addRow("comment line is no key")
        << QByteArray("[A]\n;k=c\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    QTest::addRow("indented comment line is no key")
        << QByteArray("[A]\n  ;k=c\n") << QByteArray("A") << QByteArray("k") << QByteArray("dflt");
    QTest::addRow("hash is no comment")
        << QByteArray("[A]\n#k=c\n") << QByteArray("A") << QByteArray("#k") << QByteArray("c");
    QTest::addRow("first of duplicate keys")
        << QByteArray("[A]\nk=1\nK=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("1");
    QTest::addRow("first of duplicate sections")
        << QByteArray("[A]\nk=1\n[B]\nk=3\n[a]\nk=2\nj=4\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("1");
    QTest::addRow("key only in a later duplicate section")
        << QByteArray("[A]\nk=1\n[a]\nj=4\n") << QByteArray("A") << QByteArray("j")
        << QByteArray("dflt");
    QTest::addRow("key of another section") << QByteArray("[A]\nk=1\n[B]\nj=2\n") << QByteArray("A")
                                            << QByteArray("j") << QByteArray("dflt");
    QTest::addRow("missing section")
        << basic << QByteArray("Filters") << QByteArray("Sound") << QByteArray("dflt");
    QTest::addRow("lines before any section belong to none")
        << QByteArray("k=0\n[A]\n") << QByteArray("A") << QByteArray("k") << QByteArray("dflt");
    QTest::addRow("line without = has no value")
        << QByteArray("[A]\nk\n") << QByteArray("A") << QByteArray("k") << QByteArray("dflt");
    QTest::addRow("section without ]")
        << QByteArray("[A\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    QTest::addRow("text after ] ignored")
        << QByteArray("[A] x\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    QTest::addRow("UTF-8 mark before the first section")
        << QByteArray("\xEF\xBB\xBF[A]\nk=v\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v");
    QTest::addRow("NUL byte ends the value") << QByteArray("[A]\nk=ab\0cd\n", 12) << QByteArray("A")
                                             << QByteArray("k") << QByteArray("ab");
    QTest::addRow("8-bit bytes kept") << QByteArray("[A]\nk=\xE9t\xE9\n") << QByteArray("A")
                                      << QByteArray("k") << QByteArray("\xE9t\xE9");
}

void TestProfileFile::value()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    const ProfileFile file(write(text));
    QCOMPARE(file.value(section, key, "dflt"), expected);
}

void TestProfileFile::valueCutToBuffer_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expectedLength");
    QTest::addRow("1023 bytes fit") << 1023 << 1023;
    QTest::addRow("1024 bytes cut to 1023") << 1024 << 1023;
    QTest::addRow("5000 bytes cut to 1023") << 5000 << 1023;
}

void TestProfileFile::valueCutToBuffer()
{
    QFETCH(int, length);
    QFETCH(int, expectedLength);
    QByteArray value;
    for (int i = 0; i < length; ++i)
        value += char('a' + i % 26);
    const ProfileFile file(write("[Filters]\r\nlong=" + value + "\r\n"));
    QCOMPARE(file.value("Filters", "long", "*.*"), value.left(expectedLength));
    // A default is copied into the same buffer.
    QCOMPARE(file.value("Filters", "none", value), value.left(expectedLength));
}

void TestProfileFile::keyNames_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("expected");
    using List = QList<QByteArray>;

    QTest::addRow("file order, not sorted")
        << QByteArray("[Filters]\nz=1\na=2\nM=3\n") << List{"z", "a", "M"};
    QTest::addRow("section in other case, names as written")
        << QByteArray("[filters]\nText Files = 1\n") << List{"Text Files"};
    QTest::addRow("comments and blank lines skipped")
        << QByteArray("[Filters]\r\n\r\n; c=1\r\na=1\r\n\r\nb=2\r\n") << List{"a", "b"};
    QTest::addRow("line without = is listed")
        << QByteArray("[Filters]\na=1\nloose\n") << List{"a", "loose"};
    QTest::addRow("duplicate keys listed as they stand")
        << QByteArray("[Filters]\na=1\nA=2\n") << List{"a", "A"};
    QTest::addRow("only the first duplicate section")
        << QByteArray("[Filters]\na=1\n[Other]\nb=2\n[FILTERS]\nc=3\n") << List{"a"};
    QTest::addRow("empty name ends the list")
        << QByteArray("[Filters]\na=1\n=2\nb=3\n") << List{"a"};
    QTest::addRow("empty section") << QByteArray("[Filters]\n[Other]\na=1\n") << List{};
    QTest::addRow("missing section") << QByteArray("[Other]\na=1\n") << List{};
}

void TestProfileFile::keyNames()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, expected);
    const ProfileFile file(write(text));
    QCOMPARE(file.keyNames("Filters"), expected);
}

void TestProfileFile::keyListCutToBuffer_data()
{
    // The names "abc", "def", "gh" make the list "abc\0def\0gh\0" and its closing NUL: 12 bytes.
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QList<QByteArray>>("expected");
    using List = QList<QByteArray>;
    QTest::addRow("12 bytes: everything fits") << 12 << List{"abc", "def", "gh"};
    QTest::addRow("11 bytes: last name loses its last letter") << 11 << List{"abc", "def", "g"};
    QTest::addRow("10 bytes: cut right after a NUL drops the name") << 10 << List{"abc", "def"};
    QTest::addRow("9 bytes: cut before a NUL keeps the name whole") << 9 << List{"abc", "def"};
    QTest::addRow("8 bytes: second name cut") << 8 << List{"abc", "de"};
    QTest::addRow("7 bytes: second name cut to one letter") << 7 << List{"abc", "d"};
    QTest::addRow("2 bytes: nothing") << 2 << List{};
}

void TestProfileFile::keyListCutToBuffer()
{
    QFETCH(int, bufferSize);
    QFETCH(QList<QByteArray>, expected);
    const ProfileFile file(write("[Filters]\nabc=1\ndef=2\ngh=3\n"));
    QCOMPARE(file.keyNames("Filters", bufferSize), expected);
}

void TestProfileFile::keyListOfProgramBuffer()
{
    // 1000 names of 9 bytes, 10 with their NUL: the 8192-byte buffer keeps the first 8190 bytes
    // of the list and ends them with two NULs.
    QByteArray text = "[Filters]\n";
    QList<QByteArray> all;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = "key" + QByteArray::number(100000 + i).right(5) + "x"; // 9 bytes
        all.append(name);
        text += name + "=v\n";
    }
    const ProfileFile file(write(text));
    const QList<QByteArray> names = file.keyNames("Filters");
    // 8190 = 819 * 10: 819 names and their NULs fill the kept bytes exactly.
    QCOMPARE(names.size(), 819);
    QCOMPARE(names, all.mid(0, 819));

    QByteArray longer = "[Filters]\n";
    QList<QByteArray> allLonger;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = "key" + QByteArray::number(1000000 + i).right(6) + "xy"; // 11
        allLonger.append(name);
        longer += name + "=v\n";
    }
    const ProfileFile longerFile(write(longer));
    const QList<QByteArray> cut = longerFile.keyNames("Filters");
    // 8190 = 682 * 12 + 6: 682 whole names, then the first 6 bytes of the next.
    QCOMPARE(cut.size(), 683);
    QCOMPARE(cut.mid(0, 682), allLonger.mid(0, 682));
    QCOMPARE(cut.last(), allLonger.at(682).left(6));
    // A cut name is no key, so reading it gives the default.
    QCOMPARE(longerFile.value("Filters", cut.last(), "*.*"), QByteArray("*.*"));
}

void TestProfileFile::missingFile()
{
    const ProfileFile file(QFile::encodeName(m_dir.filePath(QStringLiteral("none/Quorvid.dat"))));
    QCOMPARE(file.value("Settings", "Sound", "0"), QByteArray("0"));
    QCOMPARE(file.value("Settings", "Sound", "x  "), QByteArray("x"));
    QVERIFY(file.keyNames("Filters").isEmpty());
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
