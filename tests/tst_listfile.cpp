/*
 * Tests the list file from both ends: rows of a CellStore written as lines of fingerprint, plus
 * sign and file name, and such lines read back into the grid. The save and load commands are
 * driven through a FakeChooser that supplies the user's choice, and through a FaultyFileSystem
 * that counts calls, reports open descriptors and fails or trickles on demand. Tests compare file
 * bytes, grid cells, error messages and the entries left in a scratch folder, which init makes
 * anew. Process limits and kills are confined to child processes. Where the expected grid is hard
 * to state, a plain row-by-row reader in this program supplies it.
 */
#include "files/SideFiles.h"
#include "files/TextFileReader.h"
#include "platform/MemoryBound.h"
#include "platform/Paths.h"
#include "platform/PosixIo.h"
#include "grid/CellStore.h"
#include "listfile/ListCommands.h"
#include "listfile/ListFile.h"
#include "platform/FileDialogs.h"
#include "platform/ProgramPath.h"
#include "support/FakeChooser.h"
#include "support/Fakes.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif
#include <unistd.h>

namespace {

using Rows = QList<QByteArrayList>; // each {fingerprint, file name}

// The expected requests are compared with this same constant, so the commands must hand it to the
// chooser unchanged.
const QString Filter = QStringLiteral("Fingerprint lists|*.fpt|All files|*.*|");

// Data rows as the grid holds them; every Status cell says "OK", which no list stores.
void fill(CellStore &cells, const Rows &rows)
{
    // Row 0 holds the headings, so data row i of the list lands in grid row i + 1. Earlier rows
    // beyond the new count go, which lets a test refill the same grid.
    cells.SetRowCount(1 + int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        cells.SetCells(0, i + 1, "OK");
        cells.SetCells(1, i + 1, rows.at(i).at(0));
        cells.SetCells(2, i + 1, rows.at(i).at(1));
    }
}

// The grid as Load leaves it before reading.
void reset(CellStore &cells)
{
    cells.Clear();
    // The heading row and one empty data row, which is also what must remain when a list turns out
    // to hold no line.
    cells.SetRowCount(2);
}

// Lines of 59 bytes, enough of them to fill several read blocks.
QByteArray bigList(int lines)
{
    // The 59 bytes are 47 of fingerprint, the plus sign, 9 digits and CR LF. The padding keeps the
    // length equal for every number below a thousand million, and tests calculate with it.
    QByteArray list;
    for (int i = 0; i < lines; ++i)
        list += EmptyFileFingerprint + '+' + QByteArray::number(i).rightJustified(9, '0') + "\r\n";
    return list;
}

} // namespace

class TestListFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each of its data rows, so no row
    // sees the files of another.
    void init();

    void writer_data();
    void writer();
    void reader_data();
    void reader();
    void roundTripKeepsEveryByte();
    void roundTripOfRandomRows();
    void unsavableRows_data();
    void unsavableRows();

    void saveAsProposesDefaultAndRemembersChoice();
    void cancelledDialogsChangeNothing();
    void saveWithoutListFileShowsMessageOnly();
    void saveWritesSaveAsFileAfterLoadOfAnother();
    void loadResetsGridAndReadsList();

    void saveFailures_data();
    void saveFailures();
    void loadFailures_data();
    void loadFailures();
    void failureMidReadKeepsRowsRead();
    void sizeLimitKeepsOldList_data();
    void sizeLimitKeepsOldList();
    void loadAfterKilledSaveSaysWhereTheOldListIs();
    void memoryBoundStopsReading_data();
    void memoryBoundStopsReading();
    void characterDeviceRefusedAtOnce();
    void hugeListUnderMemoryLimitEndsInMessage();
    void loadLeavesWhatRowByRowGrowthLeaves_data();
    void loadLeavesWhatRowByRowGrowthLeaves();
    void loadGrowsTheGridInLinearWork_data();
    void loadGrowsTheGridInLinearWork();

private:
    // Gives the name in the file system's encoding, as the list functions take it. It reads m_dir,
    // so it works only once init has run.
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir->filePath(name)); }
    // Hidden entries are included so that a leftover temporary whose name begins with a dot is
    // noticed as well.
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Held by pointer so that init can replace it for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestListFile::init()
{
    // The new folder exists before the assignment destroys the old object, which then removes its
    // own folder and all that the last test left there.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each case pairs the rows with the exact bytes of the file. The Status text that fill sets must
// not turn up in any of them.
void TestListFile::writer_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("expected");

    QTest::addRow("header only: empty file") << Rows{} << QByteArray();
    // 47 bytes of fingerprint, 1 plus sign, 9 bytes of name and 2 of line end make the 59.
    QTest::addRow("fingerprint of an empty file: 59 bytes")
        << Rows{{EmptyFileFingerprint, "/data/empty.txt"}}
        << QByteArray("D4:1D:8C:D9:8F:00:B2:04:E9:80:09:98:EC:F8:42:7E+empty.txt\r\n");
    QTest::addRow("empty row: 3 bytes") << Rows{{"", ""}} << QByteArray("+\r\n");
    QTest::addRow("no fingerprint yet") << Rows{{"", "/a/b.txt"}} << QByteArray("+b.txt\r\n");
    QTest::addRow("name without folder")
        << Rows{{"F", "plain.txt"}} << QByteArray("F+plain.txt\r\n");
    QTest::addRow("folder only: empty name") << Rows{{"F", "/data/sub/"}} << QByteArray("F+\r\n");
    // The name is 254 + 2 + 44 = 300 bytes, and the cut after 255 falls between x and y, so a
    // limit off by one in either direction changes the result.
    QTest::addRow("300-byte name cut at 255")
        << Rows{{"F", "/d/" + QByteArray(254, 'n') + "xy" + QByteArray(44, 'z')}}
        << "F+" + QByteArray(254, 'n') + "x\r\n";
    QTest::addRow("plus in a name") << Rows{{"AB", "/x/c+d.txt"}} << QByteArray("AB+c+d.txt\r\n");
    // The folder is dropped and the name ends at byte 255, so neither CR nor 0x1A reaches the file
    // and the row must be written, not refused.
    QTest::addRow("CR and 0x1A only where nothing is stored: folder, past the cut")
        << Rows{{"F", "/d\r\x1a/" + QByteArray(255, 'n') + "\r\x1a"}}
        << "F+" + QByteArray(255, 'n') + "\r\n";
    QTest::addRow("several folders, same name")
        << Rows{{"1", "/a/f"}, {"2", "/b/c/f"}, {"3", "f"}, {"", ""}}
        << QByteArray("1+f\r\n2+f\r\n3+f\r\n+\r\n");
    // Lengths are given because a NUL would end a plain literal: 3 bytes of fingerprint, the plus
    // sign, 8 of name and 2 of line end are 14.
    QTest::addRow("bytes kept: non-UTF-8, LF, NUL")
        << Rows{{QByteArray("\xff\xfe\0", 3), "/x/\xe9t\xe9\n.txt"}}
        << QByteArray("\xff\xfe\0+\xe9t\xe9\n.txt\r\n", 14);
}

void TestListFile::writer()
{
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);

    CellStore cells;
    fill(cells, rows);
    FaultyFileSystem fs;
    WriteListFile(cells.Rows(), path("list.fpt"), fs);
    QCOMPARE(readFile(path("list.fpt")), expected);
    // The list is the only entry, so a temporary used on the way must be gone by now.
    QCOMPARE(entries(), QStringList{"list.fpt"});
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestListFile::reader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("fingerprints"); // empty: no line, the reset row stays
    QTest::addColumn<QByteArrayList>("names");        // after the list's folder
    QTest::addColumn<bool>("trickle");

    struct Case
    {
        const char *name;
        QByteArray content;
        QByteArrayList fingerprints;
        QByteArrayList names;
    };
    // With the plus sign this makes a line of 200001 bytes. A read block is below 118000 bytes, as
    // failureMidReadKeepsRowsRead asserts, so the line has to be put together from several reads.
    const QByteArray longFingerprint(100000, 'f');
    const QByteArray longName(100000, 'n');
    // The rules at work: CR ends a line and takes an LF that follows it, LF alone is content, and
    // 0x1A ends the whole list. So b+y, 0x1A, z yields the row b and y, and nothing after it. A
    // line splits at its first plus sign, and without one it is all name. Literals are broken
    // after an escape such as \x1a where the next letter would otherwise be taken as another hex
    // digit.
    const Case cases[] = {
        {"CR LF", "a+x\r\nb+y\r\n", {"a", "b"}, {"x", "y"}},
        {"lone CR ends a line", "a+x\rb+y\r", {"a", "b"}, {"x", "y"}},
        {"no final line end", "a+x\r\nb+y", {"a", "b"}, {"x", "y"}},
        {"LF alone is an ordinary byte", "a+x\nb+y\n", {"a"}, {"x\nb+y\n"}},
        {"LF CR", "a\n\rb", {"", ""}, {"a\n", "b"}},
        {"CR then CR LF: empty line", "a+x\r\r\nb", {"a", "", ""}, {"x", "", "b"}},
        {"empty line at the end", "a+x\r\n\r\n", {"a", ""}, {"x", ""}},
        {"0x1A inside a line", "a+x\r\nb+y\x1az\r\nc+z\r\n", {"a", "b"}, {"x", "y"}},
        {"0x1A at a line's start",
         "a+x\r\n\x1a"
         "b+y\r\n",
         {"a"},
         {"x"}},
        {"0x1A after the last line", "a+x\r\n\x1a", {"a"}, {"x"}},
        {"0x1A first",
         "\x1a"
         "a+x\r\n",
         {},
         {}},
        {"empty file", "", {}, {}},
        {"byte-order mark",
         "\xef\xbb\xbf"
         "a+x\r\n",
         {"\xef\xbb\xbf"
          "a"},
         {"x"}},
        {"line without plus", "no plus here\r\n", {""}, {"no plus here"}},
        {"split at the first plus", "a+b+c\r\n", {"a"}, {"b+c"}},
        {"spaces kept", " a + x \r\n", {" a "}, {" x "}},
        {"name that is a path", "f+sub/x.txt\r\n", {"f"}, {"sub/x.txt"}},
        {"non-UTF-8 and NUL bytes",
         QByteArray("\x80\0\xff+\xe9\0\r\n", 8),
         {QByteArray("\x80\0\xff", 3)},
         {QByteArray("\xe9\0", 2)}},
        {"line longer than a read block",
         longFingerprint + '+' + longName + "\r\n",
         {longFingerprint},
         {longName}},
    };
    // Each case runs a second time with one byte per read, which puts a read boundary between CR
    // and LF and inside every field.
    for (const Case &c : cases) {
        QTest::addRow("%s", c.name) << c.content << c.fingerprints << c.names << false;
        QTest::addRow("%s, read byte by byte", c.name)
            << c.content << c.fingerprints << c.names << true;
    }
}

void TestListFile::reader()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, fingerprints);
    QFETCH(QByteArrayList, names);
    QFETCH(bool, trickle);

    // The list lies one folder below the scratch folder, so a reader that took any other folder
    // than the list's own would give wrong names.
    QVERIFY(QDir(m_dir->path()).mkpath("lists"));
    const QByteArray list = path("lists/week.fpt");
    writeFile(list, content);
    const QByteArray folder = path("lists/");

    CellStore cells;
    reset(cells);
    FaultyFileSystem fs;
    fs.setTrickle(trickle);
    ReadListIntoGrid(cells, list, fs);
    QCOMPARE(fs.openDescriptors(), 0);

    // A list without lines must leave the grid as reset made it, with the one empty data row still
    // there.
    if (fingerprints.isEmpty()) {
        QCOMPARE(cells.RowCount(), 2);
        QCOMPARE(cells.Cells(1, 1), QByteArray());
        QCOMPARE(cells.Cells(2, 1), QByteArray());
        return;
    }
    QCOMPARE(cells.RowCount(), 1 + fingerprints.size());
    for (int row = 1; row < cells.RowCount(); ++row) {
        // A list has no Status, so the column must stay empty after loading.
        QCOMPARE(cells.Cells(0, row), QByteArray());
        QCOMPARE(cells.Cells(1, row), fingerprints.at(row - 1));
        QCOMPARE(cells.Cells(2, row), folder + names.at(row - 1));
    }
}

void TestListFile::roundTripKeepsEveryByte()
{
    // Every byte a cell can carry through a list: not CR or 0x1A anywhere, no "+" in a
    // fingerprint, no "/" in a name.
    QByteArray fingerprint, name;
    // Visits all 256 byte values; the exclusions are those a line cannot carry back: a plus sign
    // in the fingerprint would move the split, a slash in the name would move the start of the
    // name.
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == 0x1a)
            continue;
        if (b != '+')
            fingerprint += char(b);
        if (b != '/')
            name += char(b);
    }
    // 256 less CR, 0x1A and the slash. It also shows that the name stays under the 255-byte cut,
    // so nothing is lost by length.
    QCOMPARE(name.size(), 253);
    // The further rows cover both parts empty, either part empty, and a name that is a single LF.
    const Rows rows = {{fingerprint, "/elsewhere/" + name},
                       {"", ""},
                       {EmptyFileFingerprint, ""},
                       {"", name},
                       {fingerprint, "\n"}};
    CellStore saved;
    fill(saved, rows);
    FaultyFileSystem fs;
    const QByteArray first = path("first.fpt");
    WriteListFile(saved.Rows(), first, fs);

    CellStore loaded;
    reset(loaded);
    ReadListIntoGrid(loaded, first, fs);
    QCOMPARE(loaded.RowCount(), saved.RowCount());
    const QByteArray folder = folderOf(first);
    for (int row = 1; row < loaded.RowCount(); ++row) {
        const QByteArray savedName = saved.Cells(2, row);
        QCOMPARE(loaded.Cells(1, row), saved.Cells(1, row));
        // Only the part after the folder is stored, so what comes back is that part behind the
        // list's own folder: /elsewhere/ is replaced.
        QCOMPARE(loaded.Cells(2, row), folder + savedName.mid(::nameStart(savedName)));
    }

    const QByteArray second = path("second.fpt");
    WriteListFile(loaded.Rows(), second, fs);
    // The loaded names now carry another folder, yet the bytes must be equal, since saving strips
    // the folder again.
    QCOMPARE(readFile(second), readFile(first));
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestListFile::roundTripOfRandomRows()
{
    // Rows that pass the check load back as they were saved; a row with one byte that the check
    // refuses would not have: its line, written as the list would hold it, loads differently.
    QRandomGenerator random(20261222);
    // Half the draws come from six bytes likely to cause trouble, among them LF, the plus sign and
    // NUL; the length 6 keeps the NUL in. A draw that is excluded is repeated, so the excluded set
    // must never cover all byte values.
    const auto randomByte = [&](QByteArrayView excluded) {
        static const QByteArray Tricky("\n+\xff\x80 \0", 6);
        for (;;) {
            const char c = random.bounded(2) ? Tricky.at(random.bounded(int(Tricky.size())))
                                             : char(random.bounded(256));
            if (!excluded.contains(c))
                return c;
        }
    };
    // Draws each byte on its own, so a length of 0 gives an empty array, which stands for an empty
    // fingerprint or name.
    const auto randomBytes = [&](int length, QByteArrayView excluded) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes += randomByte(excluded);
        return bytes;
    };
    const QByteArray list = path("random.fpt");
    const QByteArray folder = folderOf(list);
    FaultyFileSystem fs;

    // What ends a folder: the stored part of a name is what follows the last of them.
#ifdef Q_OS_WIN
    const QByteArray separators = "/\\:";
#else
    const QByteArray separators = "/";
#endif
    for (int round = 0; round < 300; ++round) {
        Rows rows;
        // The upper end is exclusive: 1 to 7 rows.
        const int count = random.bounded(1, 8);
        for (int i = 0; i < count; ++i) {
            const QByteArray fingerprint = randomBytes(random.bounded(60), "+\r\x1a");
            // Any folder; a stored name that is short or long enough to be cut, where past the
            // cut anything goes.
            const QByteArray inFolder =
                random.bounded(2) ? randomBytes(random.bounded(12), separators) : QByteArray();
            // Either 0 to 19 bytes or 240 to 299, so that the second range falls on both sides of
            // the cut at 255.
            const int length = random.bounded(2) ? random.bounded(20) : random.bounded(240, 300);
            // The first 255 bytes are what gets stored, so they must not hold CR or 0x1A.
            QByteArray name = randomBytes(std::min(length, 255), separators + "\r\x1a");
            // Bytes past the cut may be CR or 0x1A, but still no separator: one there would become
            // the new end of the folder and make the stored name start after it.
            if (length > 255)
                name += randomBytes(length - 255, separators);
            rows.append({fingerprint, random.bounded(2) ? "/" + inFolder + "/" + name : name});
        }
        CellStore saved;
        fill(saved, rows);
        // The check must accept these rows first; otherwise the comparison below would say nothing
        // about what the check lets through.
        QCOMPARE(unsavableRowMessage(saved.Rows()), std::nullopt);
        WriteListFile(saved.Rows(), list, fs);
        CellStore loaded;
        reset(loaded);
        ReadListIntoGrid(loaded, list, fs);
        QCOMPARE(loaded.RowCount(), 1 + count);
        for (int row = 1; row <= count; ++row) {
            const QByteArray name = rows.at(row - 1).at(1);
            QCOMPARE(loaded.Cells(1, row), rows.at(row - 1).at(0));
            // The expected name takes the same two steps as saving: drop the folder, then keep at
            // most 255 bytes.
            QCOMPARE(loaded.Cells(2, row), folder + name.mid(::nameStart(name)).left(255));
        }

        // One refused byte in one row's stored part.
        const int bad = random.bounded(count);
        const bool inFingerprint = random.bounded(2);
        // A reference into rows, so the insertion below changes the row itself and the later fill
        // and the expected list both see it.
        QByteArray &cell = rows[bad][inFingerprint ? 0 : 1];
        const QByteArray refused = inFingerprint ? "+\r\x1a" : "\r\x1a";
        // This local hides the function of the same name from here on, hence the leading :: in the
        // calls.
        const qsizetype nameStart = inFingerprint ? 0 : ::nameStart(cell);
        const qsizetype storedLength = std::min<qsizetype>(cell.size() - nameStart, 255);
        // The position must lie in the stored part. A name of 10 stored bytes allows positions 0
        // to 10, so the byte may also go at the end; with 255 stored bytes the last position is
        // 254, since one further on would fall past the cut.
        cell.insert(nameStart + random.bounded(std::min<qsizetype>(storedLength + 1, 255)),
                    refused.at(random.bounded(int(refused.size()))));
        fill(saved, rows);
        const auto message = unsavableRowMessage(saved.Rows());
        QVERIFY(message);
        // Rows are counted from 1 in the message, as in the grid, where row 0 is the heading.
        QVERIFY2(message->startsWith(QStringLiteral("Cannot save row %1: ").arg(bad + 1)),
                 qPrintable(*message));
        // The lines are put together by hand because the save itself would refuse these rows.
        QByteArray bytes;
        for (const QByteArrayList &row : std::as_const(rows))
            bytes +=
                row.at(0) + '+' + row.at(1).mid(::nameStart(row.at(1))).left(255) + "\r\n";
        writeFile(list, bytes);
        reset(loaded);
        ReadListIntoGrid(loaded, list, fs);
        Rows back;
        for (int row = 1; row < loaded.RowCount(); ++row)
            back.append({loaded.Cells(1, row), loaded.Cells(2, row)});
        Rows expected;
        for (const QByteArrayList &row : std::as_const(rows))
            expected.append(
                {row.at(0), folder + row.at(1).mid(::nameStart(row.at(1))).left(255)});
        // A difference in any cell or in the number of rows will do. For example, fingerprint A+B
        // with name x is written as A+B+x and loads as A and B+x; a CR at the end of a name makes
        // an additional empty row.
        QVERIFY(back != expected);
    }
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestListFile::unsavableRows_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");

    // The wording is shared by the cases; only the description of the refused byte is filled in.
    const QString name = QStringLiteral("its file name holds %1, which a list file cannot keep");
    const QString fingerprint =
        QStringLiteral("its fingerprint holds %1, which a list file cannot keep");
    QTest::addRow("CR in a name") << Rows{{EmptyFileFingerprint, "/d/a\rb.txt"}}
                                  << "Cannot save row 1: " + name.arg("a line break");
    QTest::addRow("0x1A in a name")
        << Rows{{EmptyFileFingerprint, "/d/a\x1a"}}
        << "Cannot save row 1: " + name.arg("the end-of-file mark 0x1A");
    QTest::addRow("plus in a fingerprint")
        << Rows{{"A+B", "/d/a"}} << "Cannot save row 1: " + fingerprint.arg("a \"+\"");
    QTest::addRow("CR in a fingerprint")
        << Rows{{"A\rB", "/d/a"}} << "Cannot save row 1: " + fingerprint.arg("a line break");
    QTest::addRow("0x1A in a fingerprint")
        << Rows{{"\x1a", "/d/a"}}
        << "Cannot save row 1: " + fingerprint.arg("the end-of-file mark 0x1A");
    // Row 2 holds an LF, which is allowed, so the first bad one is row 3 with its CR. Row 4 would
    // be refused as well but must not be the one named.
    QTest::addRow("first of several bad rows")
        << Rows{{"F", "/d/a"}, {"G", "/d/b\n"}, {"H", "/d/c\rd"}, {"I+J", "/d/e"}}
        << "Cannot save row 3: " + name.arg("a line break");
}

void TestListFile::unsavableRows()
{
    QFETCH(Rows, rows);
    QFETCH(QString, message);

    const QByteArray previous = "OLD+previous.txt\r\n";
    const QByteArray old = writeFile(path("old.fpt"), previous);
    // Taken with only the old list present, so a new.fpt made by a refused save would show as a
    // difference.
    const QStringList before = entries();
    CellStore cells;
    fill(cells, rows);
    FakeChooser chooser;
    TSaveDialog dialog(chooser);
    FaultyFileSystem fs;
    QByteArray listFileName;
    int enabled = 0;

    const QByteArray fresh = path("new.fpt");
    // The first choice is a file that does not exist yet, the next one an existing list: a refusal
    // must neither create the one nor touch the other.
    chooser.answer({fresh});
    QCOMPARE(errorMessage([&] {
                 SaveAsList(
                     dialog, Filter, listFileName, [&] { ++enabled; }, cells, fs);
             }),
             message);
    // The choice is kept and saving enabled although the save failed, so the user can correct the
    // row and save again without choosing once more.
    QCOMPARE(listFileName, fresh);
    QCOMPARE(enabled, 1);

    chooser.answer({old});
    QCOMPARE(errorMessage([&] {
                 SaveAsList(
                     dialog, Filter, listFileName, [&] { ++enabled; }, cells, fs);
             }),
             message);
    // Uses the name that the refused Save As left behind, so the check has to hold on both ways of
    // saving.
    QCOMPARE(errorMessage([&] {
                 SaveList(
                     listFileName, [](int) { QFAIL("no status message expected"); }, cells, fs);
             }),
             message);
    QCOMPARE(listFileName, old);
    QCOMPARE(enabled, 2);
    // Refused before the file system was asked anything.
    QCOMPARE(fs.calls(), 0);
    QCOMPARE(entries(), before);
    QCOMPARE(readFile(old), previous);
}

void TestListFile::saveAsProposesDefaultAndRemembersChoice()
{
    FakeChooser chooser;
    TSaveDialog dialog(chooser);
    FaultyFileSystem fs;
    CellStore cells;
    fill(cells, {{EmptyFileFingerprint, "/data/empty.txt"}});
    // A name from an earlier save, there to show that it is not what the dialog proposes.
    QByteArray listFileName = "/earlier/list.fpt";
    int enabled = 0;
    const auto enableSave = [&] { ++enabled; };

    const QByteArray chosen = path("chosen.fpt");
    // Answers are queued, one for each showing of the dialog.
    chooser.answer({chosen});
    chooser.answer({chosen}); // the same choice at both showings
    SaveAsList(dialog, Filter, listFileName, enableSave, cells, fs);
    SaveAsList(dialog, Filter, listFileName, enableSave, cells, fs);

    QCOMPARE(chooser.requests.size(), 2);
    // Both requests must be alike: neither the earlier name nor the first choice may replace
    // default.fpt in the second showing.
    for (const FileRequest &request : std::as_const(chooser.requests)) {
        QCOMPARE(request.kind, FileRequest::Save);
        QCOMPARE(request.title, QStringLiteral("Save List As"));
        QCOMPARE(request.filter, Filter);
        QCOMPARE(request.fileName, QByteArray("default.fpt"));
        QCOMPARE(request.options, TOpenOptions(ofOverwritePrompt) | ofPathMustExist);
    }
    QCOMPARE(listFileName, chosen);
    QCOMPARE(enabled, 2);
    QCOMPARE(readFile(chosen), EmptyFileFingerprint + "+empty.txt\r\n");
}

void TestListFile::cancelledDialogsChangeNothing()
{
    FakeChooser chooser; // answers nothing: cancel
    TSaveDialog saveDialog(chooser);
    TOpenDialog openDialog(chooser);
    FaultyFileSystem fs;
    CellStore cells;
    const Rows rows = {{"F1", "/a/one"}, {"F2", "/a/two"}};
    fill(cells, rows);
    // Differs from the heading that loading writes, so a grid that was reset before the dialog was
    // answered would be noticed.
    cells.SetCells(0, 0, "Header");
    QByteArray listFileName = path("current.fpt");
    int enabled = 0;

    SaveAsList(
        saveDialog, Filter, listFileName, [&] { ++enabled; }, cells, fs);
    LoadList(openDialog, Filter, cells, fs);

    QCOMPARE(chooser.requests.size(), 2);
    QCOMPARE(listFileName, path("current.fpt"));
    QCOMPARE(enabled, 0);
    // A cancel must be acted on before anything is opened, for saving and for loading alike.
    QCOMPARE(fs.calls(), 0);
    QCOMPARE(entries(), QStringList());
    QCOMPARE(cells.RowCount(), 3);
    QCOMPARE(cells.Cells(0, 0), QByteArray("Header"));
    for (int row = 1; row < 3; ++row) {
        QCOMPARE(cells.Cells(0, row), QByteArray("OK"));
        QCOMPARE(cells.Cells(1, row), rows.at(row - 1).at(0));
        QCOMPARE(cells.Cells(2, row), rows.at(row - 1).at(1));
    }
}

void TestListFile::saveWithoutListFileShowsMessageOnly()
{
    FaultyFileSystem fs;
    CellStore cells;
    fill(cells, {{"F", "/a/f"}});
    QList<int> shown;
    // An empty name means that no list was chosen yet: the command reports status code 1 and
    // returns without a single file system call.
    SaveList(
        QByteArray(), [&](int code) { shown << code; }, cells, fs);
    QCOMPARE(shown, QList<int>{1});
    QCOMPARE(fs.calls(), 0);

    // Cleared so that the second save, which has a name, can be seen to report no code at all.
    shown.clear();
    SaveList(
        path("named.fpt"), [&](int code) { shown << code; }, cells, fs);
    QCOMPARE(shown, QList<int>());
    QCOMPARE(readFile(path("named.fpt")), QByteArray("F+f\r\n"));
}

void TestListFile::saveWritesSaveAsFileAfterLoadOfAnother()
{
    FakeChooser chooser;
    TSaveDialog saveDialog(chooser);
    TOpenDialog openDialog(chooser);
    FaultyFileSystem fs;
    CellStore cells;
    fill(cells, {{"A1", "/x/a.txt"}});
    QByteArray listFileName;
    const QByteArray a = path("a.fpt");
    const QByteArray b = path("b.fpt");
    const QByteArray bContent = "B1+b1.txt\r\nB2+b2.txt\r\n";
    // b.fpt is written by hand, so that its rows reach the grid only through LoadList.
    writeFile(b, bContent);

    chooser.answer({a});
    SaveAsList(
        saveDialog, Filter, listFileName, [] {}, cells, fs);
    chooser.answer({b});
    LoadList(openDialog, Filter, cells, fs);
    // LoadList is not given the save name at all, so a later save goes on writing the file chosen
    // in Save As.
    QCOMPARE(listFileName, a);
    SaveList(
        listFileName, [](int) { QFAIL("no status message expected"); }, cells, fs);

    // The rows now come from b.fpt. Their names had its folder put in front on loading and lose it
    // on saving, so a.fpt gets the very same bytes.
    QCOMPARE(readFile(a), bContent);
    QCOMPARE(readFile(b), bContent);
}

void TestListFile::loadResetsGridAndReadsList()
{
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    // The open dialog is expected to propose whatever FileName it already holds, as the request
    // shows further down.
    dialog.FileName = "/picked/by/select.txt"; // what Select chose last
    FaultyFileSystem fs;
    CellStore cells;
    // Three old rows against two lines in the list, so a load that only overwrote rows would leave
    // the third behind.
    fill(cells, {{"F1", "/a/1"}, {"F2", "/a/2"}, {"F3", "/a/3"}});
    cells.SetCells(0, 0, "changed");
    const QByteArray list = path("two.fpt");
    writeFile(list, "G1+one\r\n+two\r\n");

    chooser.answer({list});
    LoadList(dialog, Filter, cells, fs);

    QCOMPARE(chooser.requests.size(), 1);
    const FileRequest &request = chooser.requests.first();
    QCOMPARE(request.kind, FileRequest::Open);
    QCOMPARE(request.title, QStringLiteral("Load Files From List"));
    QCOMPARE(request.filter, Filter);
    QCOMPARE(request.fileName, QByteArray("/picked/by/select.txt"));
    QCOMPARE(request.options, TOpenOptions(ofPathMustExist) | ofFileMustExist);

    QCOMPARE(cells.RowCount(), 3);
    // Loading writes all three headings again, even over one that was changed.
    QCOMPARE(cells.Cells(0, 0), QByteArray("Status"));
    QCOMPARE(cells.Cells(1, 0), QByteArray("Fingerprint"));
    QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
    const QByteArray folder = folderOf(list);
    QCOMPARE(cells.Cells(0, 1), QByteArray());
    QCOMPARE(cells.Cells(1, 1), QByteArray("G1"));
    QCOMPARE(cells.Cells(2, 1), folder + "one");
    QCOMPARE(cells.Cells(0, 2), QByteArray());
    // The second line begins with its plus sign, so the fingerprint is empty and the name follows
    // directly.
    QCOMPARE(cells.Cells(1, 2), QByteArray());
    QCOMPARE(cells.Cells(2, 2), folder + "two");

    // An empty list leaves the header row and one empty data row.
    writeFile(list, "");
    chooser.answer({list});
    LoadList(dialog, Filter, cells, fs);
    QCOMPARE(cells.RowCount(), 2);
    QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
    QCOMPARE(cells.Cells(1, 1), QByteArray());
    QCOMPARE(cells.Cells(2, 1), QByteArray());
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestListFile::saveFailures_data()
{
    QTest::addColumn<QByteArray>("name"); // under the scratch folder, or absolute
    QTest::addColumn<bool>("existing");   // a previous list lies there
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("occurrence"); // of the failing call
    QTest::addColumn<QString>("message");

    using F = FaultyFileSystem;
    // With F::None no error is injected: the paths themselves provoke it, here through a folder
    // that does not exist. The cases with a call name make exactly that call fail with the given
    // code.
    QTest::addRow("missing folder")
        << QByteArray("gone/list.fpt") << false << int(F::None) << 0 << 1 << "Invalid filename";
    QTest::addRow("file in place of the folder")
        << QByteArray("plain/list.fpt") << false << int(F::None) << 0 << 1 << "Invalid filename";
    QTest::addRow("folder in place of the list")
        << QByteArray("sub") << false << int(F::None) << 0 << 1 << "File access denied";
    // Each write to this device fails with ENOSPC, number 28, so the absolute path stands for a
    // full disk without filling one.
    QTest::addRow("full device") << QByteArray("/dev/full") << false << int(F::None) << 0 << 1
                                 << "I/O error 28";
    QTest::addRow("read-only list")
        << QByteArray("list.fpt") << true << int(F::OpenExistingForWriting) << EACCES << 1
        << "File access denied";
    QTest::addRow("folder refuses the temporary")
        << QByteArray("list.fpt") << true << int(F::CreateNew) << EACCES << 1
        << "File access denied";
    // EROFS must give the same words as EACCES above, while codes without words of their own, such
    // as 28, 5 and 16, are shown by number.
    QTest::addRow("read-only file system") << QByteArray("new.fpt") << false << int(F::CreateNew)
                                           << EROFS << 1 << "File access denied";
    QTest::addRow("too many open files") << QByteArray("list.fpt") << true << int(F::CreateNew)
                                         << EMFILE << 1 << "Too many open files";
    QTest::addRow("device full while writing")
        << QByteArray("list.fpt") << true << int(F::Write) << ENOSPC << 1 << "I/O error 28";
    QTest::addRow("device full at sync")
        << QByteArray("list.fpt") << true << int(F::Sync) << ENOSPC << 1 << "I/O error 28";
    // Occurrence 2 lets the first close of the save succeed and fails the next one.
    QTest::addRow("error at close")
        << QByteArray("list.fpt") << true << int(F::Close) << EIO << 2 << "I/O error 5";
    QTest::addRow("rename refused")
        << QByteArray("list.fpt") << true << int(F::Rename) << EBUSY << 1 << "I/O error 16";
}

void TestListFile::saveFailures()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, existing);
    QFETCH(int, call);
    QFETCH(int, errorCode);
    QFETCH(int, occurrence);
    QFETCH(QString, message);

    // The other cases do not depend on the device, so only this row is skipped.
    if (name.startsWith("/dev/") && !QFile::exists(QFile::decodeName(name)))
        QSKIP("this system has no /dev/full");
    QVERIFY(QDir(m_dir->path()).mkpath("sub"));
    writeFile(path("plain"), "not a folder");
    // An absolute name is used as it stands, any other goes under the scratch folder.
    const QByteArray target = name.startsWith('/') ? name : path(name.constData());
    const QByteArray previous = "OLD+previous.txt\r\n";
    if (existing)
        writeFile(target, previous);
    // Includes sub, plain and, where the case asks for it, the old list, so the later comparison
    // covers both leftovers and losses.
    const QStringList before = entries();

    FakeChooser chooser;
    chooser.answer({target});
    TSaveDialog dialog(chooser);
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Call(call), errorCode, occurrence);
    CellStore cells;
    fill(cells, {{EmptyFileFingerprint, "/data/empty.txt"}, {"", "/data/other.txt"}});
    QByteArray listFileName;
    int enabled = 0;

    QCOMPARE(errorMessage([&] {
                 SaveAsList(
                     dialog, Filter, listFileName, [&] { ++enabled; }, cells, fs);
             }),
             message);
    // As with a refused row, the chosen name is kept and saving enabled although the write failed.
    QCOMPARE(listFileName, target);
    QCOMPARE(enabled, 1);
    QCOMPARE(entries(), before); // no temporary left, no new list
    if (existing)
        QCOMPARE(readFile(target), previous);
    QCOMPARE(fs.openDescriptors(), 0);

    // Save then fails the same way.
    fs.failAt(FaultyFileSystem::Call(call), errorCode, occurrence);
    QCOMPARE(errorMessage([&] {
                 SaveList(
                     listFileName, [](int) {}, cells, fs);
             }),
             message);
    QCOMPARE(entries(), before);
    if (existing)
        QCOMPARE(readFile(target), previous);
}

void TestListFile::loadFailures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("message");

    using F = FaultyFileSystem;
    // The two kinds of missing path have different messages: a missing file in an existing folder
    // is not found, while a missing folder makes the name invalid.
    QTest::addRow("missing list") << QByteArray("gone.fpt") << int(F::None) << 0
                                  << "File not found";
    QTest::addRow("missing folder")
        << QByteArray("gone/list.fpt") << int(F::None) << 0 << "Invalid filename";
    QTest::addRow("folder in place of the list")
        << QByteArray("sub") << int(F::None) << 0 << "File access denied";
    QTest::addRow("no access") << QByteArray("list.fpt") << int(F::OpenForReading) << EACCES
                               << "File access denied";
    QTest::addRow("too many open files")
        << QByteArray("list.fpt") << int(F::OpenForReading) << EMFILE << "Too many open files";
    QTest::addRow("read error") << QByteArray("list.fpt") << int(F::Read) << EIO << "I/O error 5";
}

void TestListFile::loadFailures()
{
    QFETCH(QByteArray, name);
    QFETCH(int, call);
    QFETCH(int, errorCode);
    QFETCH(QString, message);

    QVERIFY(QDir(m_dir->path()).mkpath("sub"));
    // Exists in every case, so the rows with an injected error would load if it were not for that
    // error.
    writeFile(path("list.fpt"), "F+f\r\n");
    FakeChooser chooser;
    chooser.answer({path(name.constData())});
    TOpenDialog dialog(chooser);
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Call(call), errorCode);
    CellStore cells;
    fill(cells, {{"F1", "/a/1"}, {"F2", "/a/2"}});

    QCOMPARE(errorMessage([&] { LoadList(dialog, Filter, cells, fs); }), message);
    // The old rows are gone even when the list cannot be opened: the grid is reset before the
    // attempt and stays reset, with its headings and one empty row.
    QCOMPARE(cells.RowCount(), 2);
    QCOMPARE(cells.Cells(0, 0), QByteArray("Status"));
    QCOMPARE(cells.Cells(0, 1), QByteArray());
    QCOMPARE(cells.Cells(1, 1), QByteArray());
    QCOMPARE(cells.Cells(2, 1), QByteArray());
    QCOMPARE(fs.openDescriptors(), 0);
}

void TestListFile::failureMidReadKeepsRowsRead()
{
    const QByteArray content = bigList(2000);
    const qsizetype lineLength = content.indexOf('\n') + 1;
    // Preconditions of the count below: the list must need a second read, and the block must end
    // within a line so that one line is half read when the failure strikes.
    QVERIFY(content.size() > TextFileReader::BlockSize);
    QVERIFY(TextFileReader::BlockSize % lineLength != 0);
    // The division drops the part of a line: a block of 1000 bytes would hold 16 lines of 59, or
    // 944 bytes, and 56 bytes of the next.
    const int fullLines = int(TextFileReader::BlockSize / lineLength);
    const QByteArray list = path("big.fpt");
    writeFile(list, content);

    CellStore cells;
    reset(cells);
    FaultyFileSystem fs;
    // The first read delivers a whole block, and the second fails.
    fs.failAt(FaultyFileSystem::Read, EIO, 2);
    QCOMPARE(errorMessage([&] { ReadListIntoGrid(cells, list, fs); }), QStringLiteral("I/O error 5"));
    QCOMPARE(fs.openDescriptors(), 0);

    // The lines of the first block, then the row made for the line whose read failed.
    QCOMPARE(cells.RowCount(), fullLines + 2);
    const QByteArray folder = folderOf(list);
    for (int row = 1; row <= fullLines; ++row) {
        QCOMPARE(cells.Cells(1, row), EmptyFileFingerprint);
        QCOMPARE(cells.Cells(2, row), folder + QByteArray::number(row - 1).rightJustified(9, '0'));
    }
    // The bytes of the broken line that had already arrived must not appear in its row.
    QCOMPARE(cells.Cells(1, fullLines + 1), QByteArray());
    QCOMPARE(cells.Cells(2, fullLines + 1), QByteArray());
}

void TestListFile::sizeLimitKeepsOldList_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("secondLink");
    // The three cases take the three ways a save can replace a list. A second link excludes
    // replacement, since a rename would leave the other name on the old content.
    QTest::addRow("replaced through an unnamed temporary") << true << false;
    QTest::addRow("replaced through a named temporary") << false << false;
    QTest::addRow("rewritten in place: a second link") << true << true;
}

void TestListFile::sizeLimitKeepsOldList()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: the file-size limit (RLIMIT_FSIZE)");
#else
    QFETCH(bool, unnamed);
    QFETCH(bool, secondLink);
    const QByteArray list = path("list.fpt");
    // 50 lines are 2950 bytes, below the limit of 8192, so the old list can still be written back
    // in full while the new one, 200 lines or 11800 bytes, cannot be written.
    const QByteArray previous = bigList(50);
    writeFile(list, previous);
    if (secondLink)
        QCOMPARE(::link(list.constData(), path("second.fpt").constData()), 0);
    const QStringList before = entries();
    Rows rows;
    for (int i = 0; i < 200; ++i)
        rows.append(
            {EmptyFileFingerprint, "/data/" + QByteArray::number(i).rightJustified(9, '0')});
    CellStore cells;
    fill(cells, rows);
    const rlim_t limit = 8192;
    QVERIFY(previous.size() < qsizetype(limit) && 200 * 59 > limit);

    // As the program does, a size limit becomes an error rather than the end of the process.
    const QByteArray shown = inChildProcess([&] {
        // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored the write returns EFBIG instead, and the save can report it.
        ignoreFileSizeSignal();
        // Hard and soft limit are both lowered, which an ordinary process cannot undo, so this
        // must stay in the child.
        const struct rlimit limits = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &limits) != 0)
            return QByteArrayLiteral("no limit set");
        FaultyFileSystem fs;
        fs.setUnnamedFiles(unnamed);
        RecordingErrorBox box;
        guarded(box, [&] {
            SaveList(
                list, [](int) {}, cells, fs);
        });
        return box.shown.join(QLatin1Char('|')).toUtf8();
    });
    // 27 is the number of EFBIG, shown because this error has no words of its own; the box adds
    // the full stop.
    QCOMPARE(shown, QByteArray("I/O error 27."));
    // In the linked case the list itself was being overwritten, so equality here means that its
    // old content was put back.
    QCOMPARE(readFile(list), previous);
    QCOMPARE(entries(), before);
#endif
}

namespace {

// What the error box shows when Load reads list into cells.
#ifndef Q_OS_WIN
QStringList loadShows(const QByteArray &list, CellStore &cells, FileSystem &fs)
{
    // Takes the whole path of the command, dialog and error box included. An empty result means
    // that the load had nothing to report; the rows read are left in cells either way.
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    RecordingErrorBox box;
    chooser.answer({list});
    guarded(box, [&] { LoadList(dialog, Filter, cells, fs); });
    return box.shown;
}
#endif

} // namespace

void TestListFile::loadAfterKilledSaveSaysWhereTheOldListIs()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: hard links by link() and a killed child process");
#else
    // A list with a second link is saved in place; the save is killed while it rewrites it.
    const QByteArray list = path("week.fpt");
    const QByteArray previous = bigList(20000);
    writeFile(list, previous);
    QCOMPARE(::link(list.constData(), path("second.fpt").constData()), 0);
    const QStringList before = entries();
    Rows rows;
    for (int i = 0; i < 30000; ++i)
        rows.append({EmptyFileFingerprint, "/data/new" + QByteArray::number(i)});
    CellStore cells;
    fill(cells, rows);
    // Found by a trial save, since the number of calls depends on how the new and the old list are
    // split into blocks.
    int lastWrite = 0; // of the rewrite, the call that writes the end of the new list
    {
        // The trial needs the same old content and a second link as well, or the save would go
        // another way and make other calls.
        const QByteArray scratch = path("scratch.fpt");
        writeFile(scratch, previous);
        QCOMPARE(::link(scratch.constData(), path("scratch link").constData()), 0);
        FaultyFileSystem fs;
        WriteListFile(cells.Rows(), scratch, fs);
        // The log is in order of the calls, so the index of the last write plus 1 is its number
        // counted from 1, as killAt takes it.
        lastWrite = int(fs.log().lastIndexOf(FaultyFileSystem::Write)) + 1;
        // Both names go again, because the folder is later compared with the entries noted before
        // the trial.
        QFile::remove(QFile::decodeName(scratch));
        QFile::remove(QFile::decodeName(path("scratch link")));
    }
    // The child dies by signal 9, so no handler or destructor in it can tidy up, and whatever lies
    // in the folder is what a real kill leaves.
    QCOMPARE(inChildProcess([&] {
                 FaultyFileSystem fs;
                 fs.killAt(lastWrite);
                 WriteListFile(cells.Rows(), list, fs);
                 return QByteArrayLiteral("not killed");
             }),
             QByteArray("<child ended: 9>"));
    NativeFileSystem fs;
    const QByteArrayList copies = unfinishedSaveCopies(list, fs);
    QCOMPARE(copies.size(), 1);
    const QByteArray copy = copies.first();
    QCOMPARE(readFile(copy), previous);
    // Makes sure that the kill came during the rewrite and not before it, as otherwise the
    // messages below would be tested on an intact list.
    QVERIFY(readFile(list) != previous); // half rewritten

    // Load reads what the list holds, says where the old list is and what to do about it.
    const QStringList told{"An earlier save of this list did not finish, so the list may be "
                           "incomplete; the list as it was before that save is in " +
                           QFile::decodeName(copy) +
                           ". Compare the two: to go back to the old list, rename that file over "
                           "the list; to keep the list as it is, delete that file."};
    CellStore loaded;
    QCOMPARE(loadShows(list, loaded, fs), told);
    // The kill struck at the last write, so the blocks before it are in place and already hold
    // more rows than the old list had.
    QVERIFY(loaded.RowCount() > 20000);

    // The next save writes the list whole and leaves the copy, the only whole old list, where
    // it is: Load still names it, until the user deletes it.
    SaveList(
        list, [](int) {}, cells, fs);
    // One entry more than at the start, namely the copy; a second copy made by this later save
    // would fail the comparison.
    QStringList expected = before;
    expected << QFile::decodeName(copy.mid(copy.lastIndexOf('/') + 1));
    expected.sort();
    QStringList now = entries();
    now.sort();
    QCOMPARE(now, expected);
    QCOMPARE(readFile(copy), previous);
    // The message depends on the copy being there, not on the state of the list, which is whole
    // again by now.
    QCOMPARE(loadShows(list, loaded, fs), told);
    QVERIFY(QFile::remove(QFile::decodeName(copy)));
    QCOMPARE(loadShows(list, loaded, fs), QStringList());
    // Only now is the number of rows checked against the saved grid: the list was rewritten in
    // full by the second save.
    QCOMPARE(loaded.RowCount(), cells.RowCount());
    const QByteArray folder = folderOf(list);
    for (int row = 1; row < loaded.RowCount(); ++row) {
        QCOMPARE(loaded.Cells(FingerprintColumn, row), EmptyFileFingerprint);
        QCOMPARE(loaded.Cells(FileNameColumn, row), folder + "new" + QByteArray::number(row - 1));
    }
#endif
}

void TestListFile::memoryBoundStopsReading_data()
{
    QTest::addColumn<QByteArray>("content");
    // The marker -1 leaves the count to the test, since it depends on the length of the scratch
    // folder's path.
    QTest::addColumn<int>("rowsKept"); // the rows read before the bound, then the one being read
    // 59-byte lines: a row takes RowMemory + 47 + the folder and name.
    QTest::addRow("rows") << bigList(5000) << -1;
    // Here no row is ever completed, so the bound has to be watched while a line is still growing;
    // the 1 is the row being read.
    QTest::addRow("one line without end") << QByteArray(200000, 'x') << 1;
}

void TestListFile::memoryBoundStopsReading()
{
    QFETCH(QByteArray, content);
    QFETCH(int, rowsKept);
    const QByteArray list = path("big.fpt");
    writeFile(list, content);
    const qint64 bound = 100000;
    // 47 bytes of fingerprint, the folder in front of the name and 9 digits, on top of the fixed
    // cost of a row.
    const qint64 perRow = RowMemory + 47 + folderOf(list).size() + 9;
    // Whole rows that fit, plus the one in progress: if a row took 300 bytes, 100000 / 300 gives
    // 333, and 334 rows would stand.
    if (rowsKept < 0)
        rowsKept = int(bound / perRow) + 1;

    ListRows rows;
    FaultyFileSystem fs;
    try {
        ReadListFile(rows, list, fs, {false, bound});
        QFAIL("the list was read whole");
    } catch (const ListTooLarge &e) {
        // The bound is only 100000 bytes, yet the message speaks of 1 MiB, so the amount is not
        // given as 0.
        QCOMPARE(QByteArray(e.what()),
                 list + ": too large for the memory available: its rows would take more than "
                        "1 MiB");
    }
    // The rows read up to the bound stay with the caller after the exception.
    QCOMPARE(rows.size(), rowsKept);
    QCOMPARE(fs.openDescriptors(), 0);
    // In the window it is what the memory running out would be, said before it does.
    RecordingErrorBox box;
    guarded(box, [&] { ReadListFile(rows, list, fs, {false, bound}); });
    QCOMPARE(box.shown, QStringList{"Out of memory."});
    // Without the bound the same list is read whole.
    rows = ListRows();
    ReadListFile(rows, list, fs, {false, -1});
    // The unbounded line is a single row; the other content has 5000 lines.
    QCOMPARE(rows.size(), rowsKept == 1 ? 1 : 5000);
}

void TestListFile::characterDeviceRefusedAtOnce()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: /dev/zero");
#else
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    RecordingErrorBox box;
    FaultyFileSystem fs;
    CellStore cells;
    // The first two would deliver bytes without end and the third none at all, so the refusal must
    // rest on the kind of file and not on its content.
    for (const char *device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        if (!QFile::exists(QLatin1String(device)))
            continue;
        chooser.answer({device});
        guarded(box, [&] { LoadList(dialog, Filter, cells, fs); });
        QCOMPARE(cells.RowCount(), 2);
    }
    // Guards the next comparison, which would hold for an empty list too if none of the devices
    // existed.
    QVERIFY(!box.shown.isEmpty());
    // Builds as many copies of the message as boxes were shown, so that any other text among them
    // fails.
    QCOMPARE(box.shown, QStringList(box.shown.size(), QStringLiteral("File access denied.")));
    QCOMPARE(fs.openDescriptors(), 0);
    QVERIFY2(fs.log().count(FaultyFileSystem::Read) == 0, "a device was read");
#endif
}

void TestListFile::hugeListUnderMemoryLimitEndsInMessage()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: the address-space limit (RLIMIT_AS)");
#else
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves more address space than any limit leaves");
#endif
    // 8 GiB of zero bytes that take no disk: one line without end, far more than the limit.
    const QByteArray list = path("huge.fpt");
    {
        // Growing the file by resize writes no data, so on a file system with sparse files the 8
        // GiB occupy next to nothing.
        QFile file(QFile::decodeName(writeFile(list, "")));
        QVERIFY(file.resize(qint64(8) << 30));
    }
    const QByteArray shown = inChildProcess([&] {
        // Far below the machine's memory, as ulimit -v sets it: the bound must come from it.
        struct rlimit limits = {};
        ::getrlimit(RLIMIT_AS, &limits);
        // Only the soft limit is changed, to 1 GiB; the hard limit read before is passed back as
        // it was.
        limits.rlim_cur = rlim_t(1) << 30;
        if (::setrlimit(RLIMIT_AS, &limits) != 0)
            return QByteArrayLiteral("no limit set");
        // Checked first, because a figure above the limit would let the reader run into failing
        // allocations before its own bound. The number is returned as text and then shows up in
        // the failed comparison.
        const qint64 available = availableMemory();
        if (available <= 0 || available > qint64(1) << 30)
            return "the memory available is said to be " + QByteArray::number(available);
        NativeFileSystem fs;
        CellStore cells;
        return loadShows(list, cells, fs).join(QLatin1Char('|')).toUtf8();
    });
    QCOMPARE(shown, QByteArray("Out of memory."));
#endif
}

namespace {

// The reader as the grid grew one row per line, the row made before its line is read: what the
// batched reader must leave, also after a failure.
void readRowByRow(CellStore &cells, const QByteArray &path, FileSystem &fs)
{
    // Opening comes before any change to the grid, so a list that cannot be opened leaves the
    // cells as they were.
    TextFileReader file(path, fs);
    const QByteArray folder = folderOf(path);
    for (int row = 1; !file.atEnd(); ++row) {
        // Made before the line is read: if readLine throws, this row remains and is empty. On the
        // first line it also cuts a fuller grid down to two rows.
        cells.SetRowCount(row + 1);
        const QByteArray line = file.readLine();
        // Without a plus sign the index is -1, so the fingerprint is empty and mid(0) takes the
        // whole line as the name.
        const qsizetype plus = line.indexOf('+');
        cells.SetCells(1, row, plus < 0 ? QByteArray() : line.left(plus));
        cells.SetCells(2, row, folder + line.mid(plus + 1));
    }
}

} // namespace

void TestListFile::loadLeavesWhatRowByRowGrowthLeaves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("trickle");    // reads of one byte: a failure at every byte
    QTest::addColumn<int>("failingRead"); // 0: none
    QTest::addColumn<bool>("fullGrid");   // more rows than lines, Status cells set

    const qsizetype block = TextFileReader::BlockSize;
    struct List
    {
        const char *name;
        QByteArray content;
    };
    // The line counts lie on, just past and well away from powers of two, so that a batch which
    // ends exactly with the list, or one row before it, is covered.
    const QList<List> big = {
        {"10000 lines", bigList(10000)},
        {"4096 lines", bigList(4096)},
        {"4097 lines", bigList(4097)},
        {"8192 lines and one without line end", bigList(8192) + "last+line"},
    };
    for (const List &list : big) {
        // The quotient counts the full blocks, and 2 more allow for a partial block and the read
        // that finds the end: 2.5 blocks give 4. A number beyond the reads really made just never
        // strikes.
        const int reads = int(list.content.size() / block) + 2;
        for (int failing = 0; failing <= reads; ++failing)
            for (bool fullGrid : {false, true})
                QTest::addRow("%s, read %d fails%s", list.name, failing,
                              fullGrid ? ", full grid" : "")
                    << list.content << false << failing << fullGrid;
    }
    // Puts an empty fingerprint, a lone CR, a line without plus sign, an empty line, an LF inside
    // a name and the 0x1A end mark into few bytes, so that a failure at each single byte can be
    // tried.
    const QByteArray small("F1+a\r\n+b\rc\r\n\r\nF+\n+d\x1a+e\r\n");
    for (int failing = 0; failing <= small.size() + 1; ++failing)
        for (bool fullGrid : {false, true})
            QTest::addRow("short list, byte %d fails%s", failing, fullGrid ? ", full grid" : "")
                << small << true << failing << fullGrid;
}

void TestListFile::loadLeavesWhatRowByRowGrowthLeaves()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, trickle);
    QFETCH(int, failingRead);
    QFETCH(bool, fullGrid);
    const QByteArray list = path("week.fpt");
    writeFile(list, content);

    // Both grids must begin in the same state, so both go through this. The 9000 old rows are more
    // than some of the lists have lines and fewer than the 10000 of another, so loads that end
    // smaller and larger than the old grid both occur.
    auto start = [fullGrid](CellStore &cells) {
        reset(cells);
        if (fullGrid) {
            fill(cells, Rows(9000, {"F", "/old/name"}));
            cells.SetCells(0, 1, "NOK");
        }
    };
    // The error's message, and the descriptors left open after it.
    auto load = [&](CellStore &cells, const auto &reader) {
        FaultyFileSystem fs;
        fs.setTrickle(trickle);
        if (failingRead > 0)
            fs.failAt(FaultyFileSystem::Read, EIO, failingRead);
        const QString message = errorMessage([&] { reader(cells, list, fs); });
        return std::make_pair(message, fs.openDescriptors());
    };

    CellStore expected;
    start(expected);
    const auto expectedEnd = load(expected, readRowByRow);
    // The model itself must leave nothing open, or the comparison of the pairs below would accept
    // the same leak in the reader under test.
    QCOMPARE(expectedEnd.second, 0);

    CellStore cells;
    start(cells);
    // Attached once the grid is filled, so it watches the signals and indexes of the load alone
    // and reports a breach as a test failure.
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(load(cells, ReadListIntoGrid), expectedEnd);

    QCOMPARE(cells.RowCount(), expected.RowCount());
    // The heading row and the Status column are compared too, since a batched load may not touch
    // cells that the row-by-row one leaves alone.
    for (int row = 0; row < cells.RowCount(); ++row)
        for (int col = 0; col < CellStore::ColCount; ++col)
            QCOMPARE(cells.Cells(col, row), expected.Cells(col, row));
}

void TestListFile::loadGrowsTheGridInLinearWork_data()
{
    QTest::addColumn<int>("lines");
    QTest::addRow("1 line") << 1;
    QTest::addRow("5000 lines") << 5000;
    QTest::addRow("300000 lines") << 300000;
}

// A view redoes its header's bookkeeping over all rows at every insertion, so a load must insert
// its rows in few insertions: the rows standing after each insertion, summed, stay within a small
// multiple of the lines (with batches of one size that sum grows with the square of the lines).
void TestListFile::loadGrowsTheGridInLinearWork()
{
    QFETCH(int, lines);
    const QByteArray list = path("week.fpt");
    writeFile(list, bigList(lines));

    CellStore cells;
    reset(cells);
    qint64 rowsAtInsertions = 0;
    // Connected after the reset, so that only the load's own insertions count. The signal comes
    // when the new rows are already in, so RowCount includes them.
    connect(&cells, &QAbstractItemModel::rowsInserted, this,
            [&] { rowsAtInsertions += cells.RowCount(); });
    FaultyFileSystem fs;
    ReadListIntoGrid(cells, list, fs);

    QCOMPARE(cells.RowCount(), lines + 1);
    // The last row is looked at as well as the count: spare rows of a batch must be gone and the
    // final line must stand in its place.
    QCOMPARE(cells.Cells(2, lines),
             folderOf(list) + QByteArray::number(lines - 1).rightJustified(9, '0'));
    // For 300000 lines the limit is 1208192. Batches that double stay below twice the final count,
    // while fixed batches of 4096 would need 74 insertions and add up to about 11 million. The
    // constant 8192 leaves short lists room for a first batch larger than they need.
    QVERIFY2(
        rowsAtInsertions <= 4 * qint64(lines) + 8192,
        qPrintable(QStringLiteral("%1 rows summed over the insertions").arg(rowsAtInsertions)));
}

// No display is needed, as the tests answer the dialogs through FakeChooser and collect errors in
// RecordingErrorBox.
QTEST_GUILESS_MAIN(TestListFile)
#include "tst_listfile.moc"
