/*
 * Tests the reader of INI-style profile files: looking up one value, listing the keys of a
 * section, and falling back to defaults when the file cannot be used. A test writes its text to a
 * fresh file, builds a reader on that path and a file system, and compares the answers. The tables
 * pin down the parsing rules and the cuts that come from fixed buffer sizes. Further tests cover
 * what is read at all: which kinds of file, up to what size, how often, and what happens when
 * opening or reading fails.
 */
#include "winapi/ProfileFile.h"

#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"
#include "winapi/StartupFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// text as a Windows editor saves it in "Unicode": UTF-16LE after its mark.
QByteArray utf16le(const QString &text)
{
    // The encoder writes no byte order mark unless told to, so the two bytes FF FE are put in
    // front by hand.
    QStringEncoder toUtf16(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(toUtf16(text));
}

} // namespace

// One object serves all the tests, so the folder, the file system and the file counter are shared
// between them. A test stays independent by using a new file, not by cleaning up.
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
    void readOnceAtTheFirstCall();
    void manySections();
    void pathBytesReachTheFileSystem();
    void onlyRegularFilesRead_data();
    void onlyRegularFilesRead();
    void sizeLimit_data();
    void sizeLimit();
    void readFaultGivesDefaults();

private:
    // Returns the path as bytes, the form in which the reader takes it.
    QByteArray write(const QByteArray &text);

    QTemporaryDir m_dir;
    NativeFileSystem m_fs;
    // Counts up with each fixture: f1.ini, f2.ini and so on, so no row meets the file of an
    // earlier one.
    int m_files = 0;
};

QByteArray TestProfileFile::write(const QByteArray &text)
{
    const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_files));
    QFile file(path);
    // A short write counts as failure too. QVERIFY cannot be used here, as it returns without a
    // value and this function has to give one; qFatal ends the run instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write fixture");
    return QFile::encodeName(path);
}

// The test asks with the default "dflt", so a row expecting "dflt" says that the key must not be
// found. Any other expectation is text taken from the file, after trimming, unquoting and cutting.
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
    // A CR closes a line with or without an LF after it; otherwise "k=v" and "j=w" would run
    // together here.
    QTest::addRow("lone CR ends a line")
        << QByteArray("[A]\rk=v\rj=w") << QByteArray("A") << QByteArray("j") << QByteArray("w");
    QTest::addRow("last line without LF")
        << QByteArray("[A]\nk=v") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    // Blanks go from around the header, the name inside the brackets, the key and the value. Those
    // within a value stay: "v w".
    QTest::addRow("blanks around everything")
        << QByteArray("  [ A ]  \n\t k \t=\t v w \t\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v w");
    // Trimming comes before unquoting, so blanks inside the quotes are out of its reach.
    QTest::addRow("double quotes keep blanks") << QByteArray("[A]\nk=\" v \"\n") << QByteArray("A")
                                               << QByteArray("k") << QByteArray(" v ");
    QTest::addRow("single quotes keep blanks")
        << QByteArray("[A]\nk=' v '\n") << QByteArray("A") << QByteArray("k") << QByteArray(" v ");
    // Just the outer pair is taken off, once: ""v"" leaves "v" with its inner quotes.
    QTest::addRow("doubled quotes leave one pair")
        << QByteArray("[A]\nk=\"\"v\"\"\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("\"v\"");
    QTest::addRow("unmatched quotes stay")
        << QByteArray("[A]\nk=\"v'\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"v'");
    // A single quote character is first and last byte at once. Removing a pair needs at least two
    // bytes, or the cut would go below zero length.
    QTest::addRow("lone quote stays")
        << QByteArray("[A]\nk=\"\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"");
    // A key that is present with nothing after the = differs from a missing key: the default must
    // not step in.
    QTest::addRow("empty value is found, not defaulted")
        << QByteArray("[A]\nk=\n") << QByteArray("A") << QByteArray("k") << QByteArray("");
    // The line is split at its first =; later ones belong to the value.
    QTest::addRow("value up to the line end, = included")
        << QByteArray("[A]\nk=a=b\n") << QByteArray("A") << QByteArray("k") << QByteArray("a=b");
    QTest::addRow("semicolon after a value belongs to it")
        << QByteArray("[A]\nk=v ;note\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v ;note");
    QTest::addRow("comment line is no key")
        << QByteArray("[A]\n;k=c\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    // The blanks are trimmed before the line is tested for a semicolon.
    QTest::addRow("indented comment line is no key")
        << QByteArray("[A]\n  ;k=c\n") << QByteArray("A") << QByteArray("k") << QByteArray("dflt");
    QTest::addRow("hash is no comment")
        << QByteArray("[A]\n#k=c\n") << QByteArray("A") << QByteArray("#k") << QByteArray("c");
    QTest::addRow("first of duplicate keys")
        << QByteArray("[A]\nk=1\nK=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("1");
    // "[a]" names the same section as "[A]", and only the first of the two is searched. The next
    // row shows the other side of it: a key that stands only in the second is not found.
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
    // A bare "k" is passed over and does not end the search, so the "k=v" below it still counts.
    QTest::addRow("line without = before the key")
        << QByteArray("[A]\nk\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    QTest::addRow("# line is no key") << QByteArray("[A]\n# note\n") << QByteArray("A")
                                      << QByteArray("# note") << QByteArray("dflt");
    QTest::addRow("rem line is no key") << QByteArray("[A]\nrem note\n") << QByteArray("A")
                                        << QByteArray("rem note") << QByteArray("dflt");
    // "[A" opens no section, so "k=v" stands before any section and cannot be found.
    QTest::addRow("header without ] is no header")
        << QByteArray("[A\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("dflt");
    QTest::addRow("key after a header without ] belongs to the section before")
        << QByteArray("[B]\n[A\nk=v\n") << QByteArray("B") << QByteArray("k") << QByteArray("v");
    // A line that fails as a header is read like any other. With an = in it, it becomes a key
    // whose name starts with the bracket.
    QTest::addRow("header without ] holding = is a key")
        << QByteArray("[B]\n[A=v\n") << QByteArray("B") << QByteArray("[A") << QByteArray("v");
    QTest::addRow("text after ] ignored")
        << QByteArray("[A] x\nk=v\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    // The name is taken up to the last closing bracket, "a]b" here; the row after it makes sure
    // that "a" alone does not match.
    QTest::addRow("name up to the last ]")
        << QByteArray("[a]b]\nk=v\n") << QByteArray("a]b") << QByteArray("k") << QByteArray("v");
    QTest::addRow("first ] does not end the name")
        << QByteArray("[a]b]\nk=v\n") << QByteArray("a") << QByteArray("k") << QByteArray("dflt");
    QTest::addRow("junk after ] ignored")
        << QByteArray("[s2]junk\nk=v\n") << QByteArray("s2") << QByteArray("k") << QByteArray("v");
    // Byte 0x1A is trimmed like a blank at either end of a line, name or value, but kept in the
    // middle. The rows from here on go through these places one by one.
    QTest::addRow("0x1A at a line's end")
        << QByteArray("[A]\nk=v\x1A\n") << QByteArray("A") << QByteArray("k") << QByteArray("v");
    QTest::addRow("0x1A at the file's end") << QByteArray("[A]\nk=*.txt\r\n\x1A") << QByteArray("A")
                                            << QByteArray("k") << QByteArray("*.txt");
    QTest::addRow("0x1A inside a value stays") << QByteArray("[A]\nk=a\x1A b\n") << QByteArray("A")
                                               << QByteArray("k") << QByteArray("a\x1A b");
    QTest::addRow("0x1A around a name and value")
        << QByteArray("[A]\n\x1Ak\x1A=\x1Av\x1A\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v");
    QTest::addRow("0x1A before a header")
        << QByteArray("\x1A[t]\nk=v\n") << QByteArray("t") << QByteArray("k") << QByteArray("v");
    QTest::addRow("0x1A inside the brackets") << QByteArray("[\x1At\x1A]\nk=v\n") << QByteArray("t")
                                              << QByteArray("k") << QByteArray("v");
    // The 0x1A has to go first; as long as it follows the closing quote, the value does not end in
    // a quote and the pair would not be seen.
    QTest::addRow("0x1A outside quotes") << QByteArray("[A]\nk=\" v \"\x1A\n") << QByteArray("A")
                                         << QByteArray("k") << QByteArray(" v ");
    // The line is split at the = even though a NUL comes before it; then the name "k\0x" is cut at
    // the NUL. The literal macro keeps the NUL, where a plain QByteArray of the text would stop at
    // it.
    QTest::addRow("NUL ends a name") << QByteArrayLiteral("[A]\nk\0x=v\n") << QByteArray("A")
                                     << QByteArray("k") << QByteArray("v");
    // Cutting "k \0x" leaves "k " with a blank at its end, so the name has to be trimmed after the
    // cut.
    QTest::addRow("name cut at NUL loses its blanks")
        << QByteArrayLiteral("[A]\nk \0x=v\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v");
    QTest::addRow("reading goes on after a NUL")
        << QByteArrayLiteral("[A]\nk=a\0b\nj=w\n") << QByteArray("A") << QByteArray("j")
        << QByteArray("w");
    // The closing bracket is found beyond the NUL, and only then is the name "t\0u" cut to "t".
    QTest::addRow("NUL ends a section name")
        << QByteArrayLiteral("[t\0u]\nk=v\n") << QByteArray("t") << QByteArray("k")
        << QByteArray("v");
    // NUL is not among the trimmed bytes, so the bracket is not the first character of the line
    // and section A goes on.
    QTest::addRow("line starting with NUL is no header")
        << QByteArrayLiteral("[A]\n\0[B]\nk=v\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v");
    QTest::addRow("NUL-led header opens no section")
        << QByteArrayLiteral("[A]\n\0[B]\nk=v\n") << QByteArray("B") << QByteArray("k")
        << QByteArray("dflt");
    // Text behind a UTF-16LE mark is converted: U+00E9 comes out as C3 A9 and U+20AC as E2 82 AC.
    QTest::addRow("UTF-16LE file comes back as UTF-8")
        << utf16le(QStringLiteral("[Filters]\r\nk=Fichiers \u00E9t\u00E9|*.\u20AC\r\n"))
        << QByteArray("Filters") << QByteArray("k")
        << QByteArray("Fichiers \xC3\xA9t\xC3\xA9|*.\xE2\x82\xAC");
    QTest::addRow("UTF-16LE names match in other case")
        << utf16le(QStringLiteral("[Filters]\nKey=v\n")) << QByteArray("FILTERS")
        << QByteArray("kEY") << QByteArray("v");
    QTest::addRow("UTF-16LE with 0x1A and quotes")
        << utf16le(QStringLiteral("[A]\nk=\"\u00E9 \"\u001A\n")) << QByteArray("A")
        << QByteArray("k") << QByteArray("\xC3\xA9 ");
    // The mark counts only as the first two bytes of the file. Elsewhere FF FE are ordinary bytes
    // of an 8-bit value.
    QTest::addRow("UTF-16 mark later on is no mark")
        << QByteArray("[A]\nk=\xFF\xFEv\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("\xFF\xFEv");
    QTest::addRow("UTF-8 mark before the first section")
        << QByteArray("\xEF\xBB\xBF[A]\nk=v\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("v");
    // The length is given because the text holds a NUL: 4 bytes of header line, 2 for "k=", 2 for
    // "ab", the NUL, 2 for "cd" and the LF make 12.
    QTest::addRow("NUL byte ends the value") << QByteArray("[A]\nk=ab\0cd\n", 12) << QByteArray("A")
                                             << QByteArray("k") << QByteArray("ab");
    // Without a UTF-16 mark nothing is decoded, so a byte such as E9 comes back as it is, even
    // though it is no UTF-8.
    QTest::addRow("8-bit bytes kept") << QByteArray("[A]\nk=\xE9t\xE9\n") << QByteArray("A")
                                      << QByteArray("k") << QByteArray("\xE9t\xE9");
}

void TestProfileFile::value()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    const ProfileFile file(write(text), m_fs);
    QCOMPARE(file.value(section, key, "dflt"), expected);
}

// The buffer holds 1024 bytes with the closing NUL, which leaves 1023 for the value.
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
    // A running alphabet, not one repeated letter, so that a piece taken from the wrong end or
    // position would differ.
    for (int i = 0; i < length; ++i)
        value += char('a' + i % 26);
    const ProfileFile file(write("[Filters]\r\nlong=" + value + "\r\n"), m_fs);
    QCOMPARE(file.value("Filters", "long", "*.*"), value.left(expectedLength));
    // A default is copied into the same buffer.
    QCOMPARE(file.value("Filters", "none", value), value.left(expectedLength));
}

// The rows follow the same parsing rules as for single values, seen through the list of names in
// the section "Filters".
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
    QTest::addRow("lines without = are not listed")
        << QByteArray("[Filters]\na=1\nloose\n# note\nrem note\nb=2\n") << List{"a", "b"};
    // "[Extra" has no closing bracket and no =, so it neither starts a section nor appears as a
    // name.
    QTest::addRow("header without ] does not end the section")
        << QByteArray("[Filters]\na=1\n[Extra\nb=2\n") << List{"a", "b"};
    QTest::addRow("junk after the last ]") << QByteArray("[Filters]junk\na=1\n") << List{"a"};
    // The first header names the section "Filters]", so its key a is not listed and the second
    // header is the match.
    QTest::addRow("name up to the last ]")
        << QByteArray("[Filters]]\na=1\n[Filters]\nb=2\n") << List{"b"};
    QTest::addRow("0x1A trimmed from names and headers")
        << QByteArray("[Filters]\na\x1A=1\n\x1A[Other]\nb=2\n") << List{"a"};
    QTest::addRow("NUL ends a name")
        << QByteArrayLiteral("[Filters]\na\0x=1\nb=2\n") << List{"a", "b"};
    QTest::addRow("NUL-led header does not end the section")
        << QByteArrayLiteral("[Filters]\na=1\n\0[Other]\nb=2\n") << List{"a", "b"};
    QTest::addRow("UTF-16LE names come back as UTF-8")
        << utf16le(QStringLiteral("[Filters]\r\n\u00E9t\u00E9=1\r\nz=2\r\n"))
        << List{"\xC3\xA9t\xC3\xA9", "z"};
    // A lookup would find only the first of the two; the list keeps both, each in its own
    // spelling.
    QTest::addRow("duplicate keys listed as they stand")
        << QByteArray("[Filters]\na=1\nA=2\n") << List{"a", "A"};
    QTest::addRow("only the first duplicate section")
        << QByteArray("[Filters]\na=1\n[Other]\nb=2\n[FILTERS]\nc=3\n") << List{"a"};
    // The list is a run of names with a NUL after each and an empty name as its end. The nameless
    // "=2" looks like that end, so b is never reached.
    QTest::addRow("empty name ends the list")
        << QByteArray("[Filters]\na=1\n=2\nb=3\n") << List{"a"};
    QTest::addRow("empty section") << QByteArray("[Filters]\n[Other]\na=1\n") << List{};
    QTest::addRow("missing section") << QByteArray("[Other]\na=1\n") << List{};
}

void TestProfileFile::keyNames()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, expected);
    const ProfileFile file(write(text), m_fs);
    QCOMPARE(file.keyNames("Filters"), expected);
}

// A list that does not fit keeps the first bufferSize - 2 bytes and gets two NULs after them.
void TestProfileFile::keyListCutToBuffer_data()
{
    // The names "abc", "def", "gh" make the list "abc\0def\0gh\0" and its closing NUL: 12 bytes.
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QList<QByteArray>>("expected");
    using List = QList<QByteArray>;
    QTest::addRow("12 bytes: everything fits") << 12 << List{"abc", "def", "gh"};
    // 9 bytes are kept: "abc\0def\0g".
    QTest::addRow("11 bytes: last name loses its last letter") << 11 << List{"abc", "def", "g"};
    QTest::addRow("10 bytes: cut right after a NUL drops the name") << 10 << List{"abc", "def"};
    // 7 bytes are kept, "abc\0def"; the added NULs replace the one that was cut off, so "def" is
    // whole.
    QTest::addRow("9 bytes: cut before a NUL keeps the name whole") << 9 << List{"abc", "def"};
    QTest::addRow("8 bytes: second name cut") << 8 << List{"abc", "de"};
    QTest::addRow("7 bytes: second name cut to one letter") << 7 << List{"abc", "d"};
    // The two closing NULs take up the whole buffer.
    QTest::addRow("2 bytes: nothing") << 2 << List{};
}

void TestProfileFile::keyListCutToBuffer()
{
    QFETCH(int, bufferSize);
    QFETCH(QList<QByteArray>, expected);
    const ProfileFile file(write("[Filters]\nabc=1\ndef=2\ngh=3\n"), m_fs);
    QCOMPARE(file.keyNames("Filters", bufferSize), expected);
}

// Uses the default buffer of keyNames with two sets of names: one whose length divides the kept
// bytes evenly, and one that leaves a remainder.
void TestProfileFile::keyListOfProgramBuffer()
{
    // 1000 names of 9 bytes, 10 with their NUL: the 8192-byte buffer keeps the first 8190 bytes
    // of the list and ends them with two NULs.
    QByteArray text = "[Filters]\n";
    QList<QByteArray> all;
    for (int i = 0; i < 1000; ++i) {
        // Adding 100000 and keeping five digits pads with zeros: 7 gives 100007, then "00007" and
        // "key00007x". All names thus have the same length, which the sums below rely on.
        const QByteArray name = "key" + QByteArray::number(100000 + i).right(5) + "x"; // 9 bytes
        all.append(name);
        text += name + "=v\n";
    }
    const ProfileFile file(write(text), m_fs);
    const QList<QByteArray> names = file.keyNames("Filters");
    // 8190 = 819 * 10: 819 names and their NULs fill the kept bytes exactly.
    QCOMPARE(names.size(), 819);
    QCOMPARE(names, all.mid(0, 819));

    QByteArray longer = "[Filters]\n";
    QList<QByteArray> allLonger;
    for (int i = 0; i < 1000; ++i) {
        // Seven digits cut to six this time: 7 gives "key000007xy", 12 bytes with its NUL.
        const QByteArray name = "key" + QByteArray::number(1000000 + i).right(6) + "xy"; // 11
        allLonger.append(name);
        longer += name + "=v\n";
    }
    const ProfileFile longerFile(write(longer), m_fs);
    const QList<QByteArray> cut = longerFile.keyNames("Filters");
    // 8190 = 682 * 12 + 6: 682 whole names, then the first 6 bytes of the next.
    QCOMPARE(cut.size(), 683);
    QCOMPARE(cut.mid(0, 682), allLonger.mid(0, 682));
    // The name at index 682 is "key000682xy", of which "key000" is left.
    QCOMPARE(cut.last(), allLonger.at(682).left(6));
    // A cut name is no key, so reading it gives the default.
    QCOMPARE(longerFile.value("Filters", cut.last(), "*.*"), QByteArray("*.*"));
}

// Neither the folder "none" nor the file in it exists, so every answer is a default or empty.
void TestProfileFile::missingFile()
{
    const ProfileFile file(QFile::encodeName(m_dir.filePath(QStringLiteral("none/Quorvid.dat"))),
                           m_fs);
    QCOMPARE(file.value("Settings", "Sound", "0"), QByteArray("0"));
    // A default loses its trailing blanks on the way out: "x  " comes back as "x".
    QCOMPARE(file.value("Settings", "Sound", "x  "), QByteArray("x"));
    QVERIFY(file.keyNames("Filters").isEmpty());
}

// Changes the file behind the reader's back after the first call. Both calls, value and keyNames,
// have to go on giving the old content, so that names from one fit the values from the other.
void TestProfileFile::readOnceAtTheFirstCall()
{
    const QByteArray path = write("[Filters]\na=1\nb=2\n");
    const ProfileFile file(path, m_fs);
    QCOMPARE(file.keyNames("Filters"), (QList<QByteArray>{"a", "b"}));
    // Later calls answer from what the first one read.
    writeFile(path, "[Filters]\nb=changed\nc=3\n");
    // Key a is gone from the file by now, yet it is still answered.
    QCOMPARE(file.value("Filters", "a", "dflt"), QByteArray("1"));
    QCOMPARE(file.value("Filters", "b", "dflt"), QByteArray("2"));
    QCOMPARE(file.keyNames("Filters"), (QList<QByteArray>{"a", "b"}));
    // A new reader, as at the next start, sees the edit.
    QCOMPARE(ProfileFile(path, m_fs).keyNames("Filters"), (QList<QByteArray>{"b", "c"}));
}

// Many sections with names that begin alike, such as "s150" and "s1500", so the whole name has to
// match. The "[S0]" at the end repeats the first section in other case and must change nothing.
void TestProfileFile::manySections()
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "[s" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
    text += "[S0]\nk=later\nj=x\n";
    const ProfileFile file(write(text), m_fs);
    QCOMPARE(file.value("s0", "k", "dflt"), QByteArray("0"));
    QCOMPARE(file.value("s1500", "k", "dflt"), QByteArray("1500"));
    QCOMPARE(file.value("s2999", "k", "dflt"), QByteArray("2999"));
    // Key j stands only in the repeated section.
    QCOMPARE(file.value("s0", "j", "dflt"), QByteArray("dflt"));
    QCOMPARE(file.keyNames("s0"), QList<QByteArray>{"k"});
}

void TestProfileFile::pathBytesReachTheFileSystem()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: names of any bytes");
#else
    // A folder name that is no UTF-8: any decoding of the path would lose the file.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/caf\xE9/";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray text = "[Filters]\na=All|*\n";
    // Made through the file system object, as it takes the path in bytes.
    const int fd = m_fs.createNew(folder + "Quorvid.dat", 0666);
    QVERIFY(fd >= 0);
    QCOMPARE(m_fs.write(fd, text.constData(), text.size()), qint64(text.size()));
    QCOMPARE(m_fs.close(fd), 0);

    const ProfileFile file(folder + "Quorvid.dat", m_fs);
    QCOMPARE(file.keyNames("Filters"), QList<QByteArray>{"a"});
    QCOMPARE(file.value("Filters", "a", "*.*"), QByteArray("All|*"));
    // QTemporaryDir cannot name this folder to remove it.
    QCOMPARE(::unlink(folder + "Quorvid.dat"), 0);
    // Comes after the file's removal, since rmdir needs an empty folder.
    QCOMPARE(::rmdir(folder.constData()), 0);
#endif
}

// Each kind is something that can be found under the file's name without being a regular file. A
// read of it could block, fail or go on without end.
void TestProfileFile::onlyRegularFilesRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("FIFO") << "fifo";
    QTest::addRow("folder") << "folder";
    QTest::addRow("link to /dev/zero") << "zero";
    QTest::addRow("link to a FIFO") << "fifo link";
}

void TestProfileFile::onlyRegularFilesRead()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs and symbolic links");
#else
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("Quorvid.dat")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    // Matches "fifo" and "fifo link" alike; the first is then renamed to the path to be read, the
    // second gets a link there.
    if (kind.startsWith(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::rename(fifo.constData(), path.constData()), 0);
    if (kind == QLatin1String("fifo link"))
        QCOMPARE(::symlink(fifo.constData(), path.constData()), 0);
    // Creates the folder at the path together with a subfolder "[Filters]", so the path holds
    // something but no text.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(QFile::decodeName(path) + QStringLiteral("/[Filters]")));
    if (kind == QLatin1String("zero"))
        QCOMPARE(::symlink("/dev/zero", path.constData()), 0);

    // Nothing writes to the FIFO: a reader that waited would never return.
    QElapsedTimer clock;
    clock.start();
    // No failure is set; this file system is used because it counts the descriptors left open.
    FaultyFileSystem fs;
    const ProfileFile file(path, fs);
    QVERIFY(file.keyNames("Filters").isEmpty());
    QCOMPARE(file.value("Settings", "Sound", "0"), QByteArray("0"));
    QCOMPARE(fs.openDescriptors(), 0);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
#endif
}

// The limit includes its own value: exactly MaxSize bytes are read, one more and the file is
// treated as if it could not be read.
void TestProfileFile::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::addRow("64 MiB is read") << qint64(StartupFile::MaxSize) << true;
    QTest::addRow("one byte more is refused") << qint64(StartupFile::MaxSize + 1) << false;
}

void TestProfileFile::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    // The section, then blanks up to the size: the file system keeps the rest as a hole.
    const QByteArray path = write("[Filters]\na=All|*\n");
    // truncate lengthens the file here, and the added part reads as NUL bytes. They form one last
    // line with no bracket in front and no =, so it adds neither section nor key.
    QCOMPARE(::truncate(path.constData(), off_t(size)), 0);
    const ProfileFile file(path, m_fs);
    QCOMPARE(file.keyNames("Filters"), read ? QList<QByteArray>{"a"} : QList<QByteArray>{});
    QCOMPARE(file.value("Filters", "a", "*.*"), QByteArray(read ? "All|*" : "*.*"));
}

// Two failures at different steps: a read that fails after the file was opened, and an opening
// that is refused. Both lead to the default.
void TestProfileFile::readFaultGivesDefaults()
{
    const QByteArray path = write("[Settings]\nSound=1\n");
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Read, EIO);
    const ProfileFile file(path, fs);
    QCOMPARE(file.value("Settings", "Sound", "0"), QByteArray("0"));
    // The descriptor has to be closed on the failing path as well.
    QCOMPARE(fs.openDescriptors(), 0);

    FaultyFileSystem deniedFs;
    deniedFs.failAt(FaultyFileSystem::OpenForReading, EACCES);
    QCOMPARE(ProfileFile(path, deniedFs).value("Settings", "Sound", "0"), QByteArray("0"));
}

// No widgets are involved, so this main() makes do with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
