/*
 * Exercises the grid's cell store from two sides: its own calls, which count the header as row 0,
 * and the Qt model it offers to views, where the first data row is model row 0. A test builds a
 * store, often with rows that carry recognisable ids, acts on it and then compares cells, signals
 * and persistent indexes. Sorting is checked by tables of short key lists with the expected order
 * of ids, and by larger random lists held against a plain stable sort. Functions ending in _data
 * supply the rows that Qt Test feeds one by one to the function of the same name.
 */
#include "grid/CellStore.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <numeric>
#include <random>

namespace {

// A store whose data rows hold (id, key, id): ids show that rows move whole.
void fill(CellStore &cells, const QList<QByteArray> &keys)
{
    // RowCount includes the header, so three keys need SetRowCount(4). The count has to be set
    // first, because a write to a row that does not exist is dropped without a word.
    cells.SetRowCount(int(keys.size()) + 1);
    cells.SetCells(0, 0, "Status");
    cells.SetCells(1, 0, "Fingerprint");
    cells.SetCells(2, 0, "File Name");
    for (int i = 0; i < keys.size(); ++i) {
        const QByteArray id = QByteArray::number(i + 1);
        cells.SetCells(0, i + 1, id);
        cells.SetCells(1, i + 1, keys[i]);
        cells.SetCells(2, i + 1, "file" + id);
    }
}

// Gives the ids in their present order, top to bottom. An empty result has two meanings: the store
// holds no data rows, or some row's first and third cells no longer carry the same id. A
// comparison with a non-empty expected list therefore also proves that rows moved whole.
QList<int> ids(const CellStore &cells)
{
    QList<int> result;
    for (int row = 1; row < cells.RowCount(); ++row) {
        const QByteArray id = cells.Cells(0, row);
        if (cells.Cells(2, row) != "file" + id)
            return {}; // a row came apart
        result.append(id.toInt());
    }
    return result;
}

} // namespace

// Qt Test calls the private slots in the order declared here. A slot ending in _data is not a test
// of its own but runs before its namesake and fills the table that QFETCH reads.
class TestCellStore : public QObject
{
    Q_OBJECT

private slots:
    void startsWithHeaderAndOneRow();
    void cellsByColumnAndRow();
    void outOfRangeCells_data();
    void outOfRangeCells();
    void setRowCount_data();
    void setRowCount();
    void clearEmptiesEveryCellAndKeepsCounts();
    void bytesKeptExactly();
    void editingEncodesText();
    void modelStaysConsistent();
    void sortRows_data();
    void sortRows();
    void sortMatchesPlainStableSort_data();
    void sortMatchesPlainStableSort();
    void sortKeepsHeaderAndWholeRows();
    void sortNeedsTwoDataRows_data();
    void sortNeedsTwoDataRows();
    void persistentIndexFollowsItsRow();
    void longCellShownCut_data();
    void longCellShownCut();
    void longCellKeptWhole();
    void setRowsLeavesWhatRowByRowLeaves_data();
    void setRowsLeavesWhatRowByRowLeaves();
    void statusTipsBelongToTheirRow();
    void deferredChangesComeAsOne();
};

void TestCellStore::startsWithHeaderAndOneRow()
{
    CellStore cells;
    // Two counts that differ by one: RowCount() has the header in it, the model's rowCount() has
    // not. A new store thus shows one empty data row, number 1 here and 0 in the model.
    QCOMPARE(cells.RowCount(), 2);
    QCOMPARE(cells.rowCount(), 1);
    QCOMPARE(cells.columnCount(), CellStore::ColCount);
    QCOMPARE(cells.Cells(0, 1), QByteArray());
}

void TestCellStore::cellsByColumnAndRow()
{
    CellStore cells;
    cells.SetRowCount(3);
    // The spies are attached after SetRowCount, so they record the four writes below and nothing
    // from setting up the rows.
    QSignalSpy header(&cells, &QAbstractItemModel::headerDataChanged);
    QSignalSpy data(&cells, &QAbstractItemModel::dataChanged);

    cells.SetCells(2, 0, "File Name");
    cells.SetCells(1, 2, "D4:1D");
    cells.SetCells(1, 2, "D4:1D:8C"); // rewriting a cell
    cells.SetCells(2, 2, "/tmp/a");

    QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
    QCOMPARE(cells.headerData(2, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    QCOMPARE(cells.Cells(1, 2), QByteArray("D4:1D:8C"));
    QCOMPARE(cells.Cells(2, 2), QByteArray("/tmp/a"));
    QCOMPARE(cells.Cells(0, 2), QByteArray());
    QCOMPARE(cells.Cells(1, 1), QByteArray());
    // data row r is model row r - 1
    QCOMPARE(cells.index(1, 1).data().toString(), QStringLiteral("D4:1D:8C"));
    QCOMPARE(cells.index(1, 2).data(Qt::EditRole).toString(), QStringLiteral("/tmp/a"));

    // Four writes make four signals: the one to row 0 goes out as headerDataChanged, with the
    // column 2 as its first section, and the three to row 2 as dataChanged. The rewritten cell is
    // announced both times.
    QCOMPARE(header.size(), 1);
    QCOMPARE(header.first().at(1).toInt(), 2);
    QCOMPARE(data.size(), 3);
    QCOMPARE(data.last().at(0).value<QModelIndex>(), cells.index(1, 2));
}

void TestCellStore::outOfRangeCells_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    // With three rows and three columns the valid ranges are columns 0 to 2 and rows 0 to 2, so
    // each of these lies just one step outside, on one axis at a time.
    QTest::addRow("column -1") << -1 << 1;
    QTest::addRow("column 3") << 3 << 1;
    QTest::addRow("row -1") << 0 << -1;
    QTest::addRow("row RowCount") << 0 << 3;
}

void TestCellStore::outOfRangeCells()
{
    QFETCH(int, col);
    QFETCH(int, row);
    CellStore cells;
    cells.SetRowCount(3);
    QSignalSpy data(&cells, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&cells, &QAbstractItemModel::headerDataChanged);

    // A write outside the grid must neither grow it nor land in a neighbour. In a flat layout
    // column 3 of row 1 would be column 0 of row 2, which is why the whole grid is read again
    // below.
    cells.SetCells(col, row, "x");

    QCOMPARE(cells.Cells(col, row), QByteArray());
    QCOMPARE(cells.RowCount(), 3);
    QCOMPARE(data.size() + header.size(), 0);
    for (int r = 0; r < cells.RowCount(); ++r)
        for (int c = 0; c < CellStore::ColCount; ++c)
            QCOMPARE(cells.Cells(c, r), QByteArray());
}

void TestCellStore::setRowCount_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("expected");
    QTest::addRow("grow") << 3 << 6 << 6;
    QTest::addRow("shrink") << 5 << 2 << 2;
    QTest::addRow("to the header alone") << 4 << 1 << 1;
    // Any count below 1 is taken as 1, since row 0 has to survive: from 4 rows, both 0 and -7
    // leave the header alone, which the model shows as 0 rows.
    QTest::addRow("0 keeps the header") << 4 << 0 << 1;
    QTest::addRow("negative keeps the header") << 4 << -7 << 1;
    QTest::addRow("unchanged") << 4 << 4 << 4;
}

void TestCellStore::setRowCount()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, expected);
    CellStore cells;
    cells.SetRowCount(from);
    // The value row * 10 + col names its own cell, for example 21 for column 1 of row 2, so that a
    // cell that lands elsewhere after resizing shows at once.
    for (int row = 0; row < from; ++row)
        for (int col = 0; col < CellStore::ColCount; ++col)
            cells.SetCells(col, row, QByteArray::number(row * 10 + col));

    cells.SetRowCount(to);

    QCOMPARE(cells.RowCount(), expected);
    QCOMPARE(cells.rowCount(), expected - 1);
    for (int row = 0; row < expected; ++row)
        for (int col = 0; col < CellStore::ColCount; ++col)
            QCOMPARE(cells.Cells(col, row),
                     row < from ? QByteArray::number(row * 10 + col) : QByteArray());

    // Rows dropped at the end do not come back with their cells.
    cells.SetRowCount(from);
    // Growing back has to give empty cells. With "shrink", rows 2 to 4 are dropped from five and
    // must be blank when the count is 5 again. For "grow" and "unchanged" the loop has no rows to
    // visit.
    for (int row = expected; row < from; ++row)
        QCOMPARE(cells.Cells(1, row), QByteArray());
}

void TestCellStore::clearEmptiesEveryCellAndKeepsCounts()
{
    CellStore cells;
    fill(cells, {"b", "a", "c"});
    QSignalSpy data(&cells, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&cells, &QAbstractItemModel::headerDataChanged);

    cells.Clear();

    QCOMPARE(cells.RowCount(), 4);
    QCOMPARE(cells.columnCount(), CellStore::ColCount);
    for (int row = 0; row < cells.RowCount(); ++row)
        for (int col = 0; col < CellStore::ColCount; ++col)
            QCOMPARE(cells.Cells(col, row), QByteArray());
    QCOMPARE(cells.headerData(0, Qt::Horizontal).toString(), QString());
    // Clearing twelve cells is announced by two signals: one for the header and one dataChanged
    // that spans the data rows, from model row 0 to 2 and over the three columns.
    QCOMPARE(header.size(), 1);
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().at(0).value<QModelIndex>(), cells.index(0, 0));
    QCOMPARE(data.first().at(1).value<QModelIndex>(), cells.index(2, 2));
}

void TestCellStore::bytesKeptExactly()
{
    // Not UTF-8, with a NUL, a long cell past a one-byte length, and an empty neighbour.
    const QByteArray latin1("/data/M\xfcller\x80\xff.bin", 18);
    // The explicit length is needed: built from the literal alone, the array would end at the NUL
    // and hold just "a".
    const QByteArray withNul("a\0b", 3);
    // 70000 is also more than 65535, so a length kept in two bytes would not hold this cell
    // either.
    const QByteArray longCell(70000, 'x');
    CellStore cells;
    cells.SetCells(2, 1, latin1);
    cells.SetCells(1, 1, withNul);
    cells.SetCells(1, 0, longCell);

    QCOMPARE(cells.Cells(2, 1), latin1);
    QCOMPARE(cells.Cells(1, 1), withNul);
    QCOMPARE(cells.Cells(0, 1), QByteArray());
    QCOMPARE(cells.Cells(1, 0), longCell);
    QCOMPARE(cells.index(0, 2).data().toString(), QFile::decodeName(latin1));

    // Handing back the displayed text, as an editor does when the current cell moves, keeps the
    // bytes that the text cannot stand for.
    QVERIFY(cells.setData(cells.index(0, 2), cells.index(0, 2).data(Qt::EditRole)));
    // The bytes fc, 80 and ff are no valid UTF-8, so decoding loses them and encoding the text
    // again could not restore them. The store has to notice that the text equals what it shows
    // already and leave the cell alone.
    QCOMPARE(cells.Cells(2, 1), latin1);

    // Emptying two cells of row 1 must not disturb the long cell in the header row, which would be
    // hurt first if cells shared one buffer and its offsets went wrong.
    cells.SetCells(1, 1, {});
    cells.SetCells(2, 1, {});
    QCOMPARE(cells.Cells(2, 1), QByteArray());
    QCOMPARE(cells.Cells(1, 0), longCell);
}

void TestCellStore::editingEncodesText()
{
    CellStore cells;
    // The old content ends in a byte that is no UTF-8. Once the text really changes, nothing of it
    // may remain and the cell takes the UTF-8 bytes of what was typed.
    cells.SetCells(2, 1, QByteArray("old\xff", 4));
    QSignalSpy data(&cells, &QAbstractItemModel::dataChanged);

    const QString typed = QStringLiteral("/home/J\u00fcrgen/\u00c4.bin");
    QVERIFY(cells.setData(cells.index(0, 2), typed));

    QCOMPARE(cells.Cells(2, 1), QByteArray("/home/J\xc3\xbcrgen/\xc3\x84.bin"));
    QCOMPARE(cells.index(0, 2).data().toString(), typed);
    QCOMPARE(data.size(), 1);

    // Editing goes through EditRole alone; a write under another role has to be refused. Flags of
    // an invalid index must be empty, since views ask for those of the root as well.
    QVERIFY(!cells.setData(cells.index(0, 2), QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(cells.flags(cells.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QCOMPARE(cells.flags({}), Qt::NoItemFlags);
}

void TestCellStore::modelStaysConsistent()
{
    CellStore cells;
    // The tester listens to the model's signals and checks its contract while the calls below run.
    // In QtTest mode a breach counts as a failure of this test, with no comparison written out
    // here.
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(cells, {"b", "A", "10", "c"});
    // Model row 3 is the key "c" with id 4. Sorting by key leaves it last, sorting by id downwards
    // brings it to the top, and so it outlives the cut to three rows. It becomes invalid when
    // SetRowCount(1) removes the data rows.
    QPersistentModelIndex kept = cells.index(3, 1);
    cells.SortRows(1, Qt::AscendingOrder);
    cells.SortRows(0, Qt::DescendingOrder);
    cells.SetRowCount(9);
    cells.SetRowCount(3);
    cells.Clear();
    cells.SetRowCount(1);
    QVERIFY(!kept.isValid());
    cells.SetRowCount(4);
    QVERIFY(cells.setData(cells.index(2, 0), QStringLiteral("OK")));
    QCOMPARE(cells.Cells(0, 3), QByteArray("OK"));
}

void TestCellStore::sortRows_data()
{
    QTest::addColumn<QList<QByteArray>>("keys");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QList<int>>("expected"); // ids from top to bottom

    const auto up = Qt::AscendingOrder;
    const auto down = Qt::DescendingOrder;
    const QList<QByteArray> letters{"b", "A", "c", "a"};
    // Descending order is not ascending order read backwards. "A" (2) and "a" (4) are equal, so
    // they stay 2 before 4 both ways; reversing the ascending result would give 4 before 2.
    QTest::addRow("text ascending ignores case, equal rows keep order")
        << letters << up << QList<int>{2, 4, 1, 3};
    QTest::addRow("text descending, equal rows keep order")
        << letters << down << QList<int>{3, 1, 2, 4};
    QTest::addRow("common prefix, then more than eight equal bytes")
        << QList<QByteArray>{"/x/abcdefghijk2", "/x/abcdefghijk1", "/x/A", "/x/abcdefghij"} << up
        << QList<int>{3, 4, 2, 1};
    // The first nine letters agree, and the tenth decides: "a" in key 3 comes before "j". Keys 1
    // and 2 differ in case alone, so they tie and keep their order.
    QTest::addRow("equal first eight bytes, equal rows keep order")
        << QList<QByteArray>{"abcdefghij", "ABCDEFGHIJ", "abcdefghia", "zz"} << up
        << QList<int>{3, 1, 2, 4};
    // "ab" is the start of "ab" with a NUL, so it comes first, and the NUL sorts below the "c" of
    // the others. Padding short keys with zero bytes and ignoring the length would make the first
    // two equal.
    QTest::addRow("shorter key first, NUL byte counts")
        << QList<QByteArray>{QByteArray("ab\0", 3), "ab", "abcdefghij", "abcdefgh"} << up
        << QList<int>{2, 1, 4, 3};
    QTest::addRow("non-ASCII letters fold")
        << QList<QByteArray>{"\xc3\xa4rgerlich", "\xc3\x84rgerlich", "Zebra"} << up
        << QList<int>{3, 1, 2};
    // Rows 1 and 2 have to tie. Compared as raw bytes fe would come before ff and give 3, 2, 1.
    QTest::addRow("bytes that are not UTF-8")
        << QList<QByteArray>{"b\xff", "B\xfe", "a"} << up << QList<int>{3, 1, 2};

    QTest::addRow("numbers compare as numbers")
        << QList<QByteArray>{"10", "9", "100"} << up << QList<int>{2, 1, 3};
    QTest::addRow("numbers descending, equal rows keep order")
        << QList<QByteArray>{"1", "2", "1.0", "2e0"} << down << QList<int>{2, 4, 1, 3};
    // As numbers these are -1.5, 20, 3, 0.5, zero, a value too small for a double and one too
    // large for it. The last two must still count as numbers and find their places, or the whole
    // column would sort as text.
    QTest::addRow("sign, point, exponent and blanks")
        << QList<QByteArray>{" -1.5", "+2e1", "3.", ".5\t", "-0", "1E-400", "1e400"} << up
        << QList<int>{1, 5, 6, 4, 3, 2, 7};
    // A single cell that is no number turns the comparison for the entire column to text, so "10"
    // comes before "9". Mixing both ways of comparing within one column would give no consistent
    // order.
    QTest::addRow("one text cell makes the column text")
        << QList<QByteArray>{"10", "9", "x"} << up << QList<int>{1, 2, 3};
    QTest::addRow("an empty cell makes the column text")
        << QList<QByteArray>{"10", "9", ""} << up << QList<int>{3, 1, 2};
    // Read as a number 0x10 would be 16 and come after 2. As text "0" sorts before "2".
    QTest::addRow("hexadecimal is text")
        << QList<QByteArray>{"0x10", "2"} << up << QList<int>{1, 2};
    // Read as two and a half the first key would come first. As text the "1" of "10" wins.
    QTest::addRow("decimal comma is text")
        << QList<QByteArray>{"2,5", "10"} << up << QList<int>{2, 1};
    QTest::addRow("inf is text") << QList<QByteArray>{"inf", "1e400"} << up << QList<int>{2, 1};
    // As text the point (2e) sorts below the digit 0 (30), so "1.2.3" comes before "10".
    QTest::addRow("two points are text")
        << QList<QByteArray>{"1.2.3", "10"} << up << QList<int>{1, 2};

    QTest::addRow("dates and times in several forms")
        << QList<QByteArray>{"2024-03-01 10:00", "01.02.2024", "12/31/2023 11:59 PM",
                             "2024-03-01T09:30:15", "1.2.2024"}
        << up << QList<int>{3, 2, 5, 4, 1};
    // Three spellings of 1 February 2024 tie: year first, day first with points, month first with
    // slashes. A date without a time equals the same date at 00:00, so rows 1, 2 and 4 keep their
    // order.
    QTest::addRow("dates descending, equal rows keep order")
        << QList<QByteArray>{"2024-02-01", "01.02.2024", "2023-12-31", "02/01/2024 00:00"} << down
        << QList<int>{1, 2, 4, 3};
    // There is no 30 February, so the column falls back to text and is ordered by the leading
    // digits 01, 30 and 31, not by year.
    QTest::addRow("impossible date is text")
        << QList<QByteArray>{"31.12.2023", "30.02.2024", "01.01.2024"} << up << QList<int>{3, 2, 1};
    QTest::addRow("date with a time-only neighbour is text")
        << QList<QByteArray>{"2024-01-02", "10:00"} << up << QList<int>{2, 1};

    // On a 24-hour clock these are 13:05, 9:30, 0:00, 23:59:59 and 12:30. Noon and midnight are
    // the special cases: 12 AM is hour 0, while 12 PM stays 12.
    QTest::addRow("times with and without AM/PM")
        << QList<QByteArray>{"1:05 PM", "09:30", "12:00 am", "23:59:59", "12:30PM"} << up
        << QList<int>{3, 2, 5, 1, 4};
    // The characters "[" and "@" stand next to the capital letters in ASCII. Folding by setting
    // one bit for whatever comes along would turn "[" into "{" and move it behind "z". The last of
    // eight bytes is the one tested.
    QTest::addRow("letters fold, the characters beside them do not")
        << QList<QByteArray>{"xxxxxxxZ", "XXXXXXXa", "xxxxxxx[", "xxxxxxx@"} << up
        << QList<int>{4, 3, 2, 1};
    QTest::addRow("non-ASCII after eight ASCII bytes")
        << QList<QByteArray>{"abcdefgh\xc3\x84", "ABCDEFGH\xc3\xa4", "abcdefgh"} << up
        << QList<int>{3, 1, 2};
    // As times or numbers of hours 3 would come before 24; as text "2" precedes "3".
    QTest::addRow("hour 24 is text")
        << QList<QByteArray>{"24:00", "3:00"} << up << QList<int>{1, 2};
}

void TestCellStore::sortRows()
{
#ifdef Q_OS_WIN
    if (const QByteArrayView tag(QTest::currentDataTag()); tag == "bytes that are not UTF-8")
        QSKIP("on Windows bytes that are no UTF-8 read in the ANSI code page (tst_windows)");
#endif
    QFETCH(QList<QByteArray>, keys);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QList<int>, expected);
    CellStore cells;
    fill(cells, keys);

    cells.SortRows(1, order);

    QCOMPARE(ids(cells), expected);
}

void TestCellStore::sortMatchesPlainStableSort_data()
{
    QTest::addColumn<bool>("numbers");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addRow("text ascending") << false << Qt::AscendingOrder;
    QTest::addRow("text descending") << false << Qt::DescendingOrder;
    QTest::addRow("numbers ascending") << true << Qt::AscendingOrder;
    QTest::addRow("numbers descending") << true << Qt::DescendingOrder;
}

// Many rows of few distinct keys: long runs of ties, shared prefixes, keys longer and shorter
// than eight bytes, checked against std::stable_sort with a plain comparison.
void TestCellStore::sortMatchesPlainStableSort()
{
    QFETCH(bool, numbers);
    QFETCH(Qt::SortOrder, order);
    // A fixed seed makes the generator give the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    QList<QByteArray> keys;
    for (int i = 0; i < 600; ++i) {
        if (numbers) {
            // The cast to int comes before the subtraction, which on unsigned values would wrap
            // round. There are at most 400 different keys for 600 rows, so ties are certain.
            keys.append(QByteArray::number(int(random() % 200) - 100) + (random() % 2 ? "" : ".5"));
        } else {
            const char alphabet[] = "aAbB-";
            QByteArray key = random() % 2 ? "Prefix/Common/" : "";
            // The modulus 5 leaves out the array's closing NUL. With the 14-byte prefix or without
            // it, and with 0 to 11 letters, keys run from empty to 25 bytes.
            for (unsigned n = random() % 12; n > 0; --n)
                key += alphabet[random() % 5];
            keys.append(key);
        }
    }
    const auto less = [numbers](const QByteArray &a, const QByteArray &b) {
        return numbers ? a.toDouble() < b.toDouble() : a.toLower() < b.toLower();
    };
    QList<int> expected(keys.size());
    std::iota(expected.begin(), expected.end(), 1);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        // Descending swaps the operands and does not negate the result. Equal keys then still
        // compare as "not less" both ways, which keeps the sort stable and the comparison valid.
        return order == Qt::AscendingOrder ? less(keys[a - 1], keys[b - 1])
                                           : less(keys[b - 1], keys[a - 1]);
    });
    CellStore cells;
    fill(cells, keys);

    cells.SortRows(1, order);

    QCOMPARE(ids(cells), expected);
}

void TestCellStore::sortKeepsHeaderAndWholeRows()
{
    CellStore cells;
    fill(cells, {"b", "c", "a"});
    QSignalSpy about(&cells, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(&cells, &QAbstractItemModel::layoutChanged);

    // Column 2 is not the key column, so the keys have to follow: the ids become 3, 2, 1 and key
    // "a" of id 3 arrives in row 1.
    cells.SortRows(2, Qt::DescendingOrder); // by "fileN"

    QCOMPARE(ids(cells), (QList<int>{3, 2, 1}));
    QCOMPARE(cells.Cells(1, 1), QByteArray("a"));
    QCOMPARE(cells.Cells(0, 0), QByteArray("Status"));
    QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
    QCOMPARE(about.size(), 1);
    QCOMPARE(changed.size(), 1);

    // A column outside the grid has to leave the order as it is, as the ids below show.
    cells.SortRows(3, Qt::AscendingOrder); // no such column
    cells.SortRows(-1, Qt::AscendingOrder);
    QCOMPARE(ids(cells), (QList<int>{3, 2, 1}));
}

void TestCellStore::sortNeedsTwoDataRows_data()
{
    QTest::addColumn<int>("dataRows");
    QTest::addRow("header alone") << 0;
    QTest::addRow("one data row") << 1;
}

void TestCellStore::sortNeedsTwoDataRows()
{
    QFETCH(int, dataRows);
    CellStore cells;
    fill(cells, QList<QByteArray>(dataRows, "Z"));
    // The key "Z" sorts before "z header", being its beginning when case is ignored. If the header
    // were counted as a row to sort, the one data row would change places with it.
    cells.SetCells(1, 0, "z header");
    QSignalSpy changed(&cells, &QAbstractItemModel::layoutChanged);

    cells.SortRows(1, Qt::AscendingOrder);

    // With fewer than two data rows nothing can move, so views are not told of a new layout
    // either.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(cells.Cells(1, 0), QByteArray("z header"));
    QCOMPARE(cells.RowCount(), dataRows + 1);
}

void TestCellStore::persistentIndexFollowsItsRow()
{
    CellStore cells;
    fill(cells, {"b", "c", "a", "d"});
    const QPersistentModelIndex onC = cells.index(1, 2); // data row 2, "c"
    const QPersistentModelIndex onD = cells.index(3, 0); // data row 4, "d"

    // The ascending order is a, b, c, d: "c" goes from model row 1 to 2 and "d" stays at 3.
    // Descending then puts "d" at 0 and "c" at 1. The column of a persistent index does not
    // change.
    cells.SortRows(1, Qt::AscendingOrder);

    QCOMPARE(onC.row(), 2);
    QCOMPARE(onC.column(), 2);
    QCOMPARE(onC.data().toString(), QStringLiteral("file2"));
    QCOMPARE(onD.row(), 3);

    cells.SortRows(1, Qt::DescendingOrder);
    QCOMPARE(onC.row(), 1);
    QCOMPARE(onD.row(), 0);
    QCOMPARE(onD.data().toString(), QStringLiteral("4"));
}

void TestCellStore::longCellShownCut_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("shown");
    // The limit counts bytes, not characters, so the rows below place sequences of two, three and
    // four bytes at varying distances from it. Nothing may be shown of a character that the cut
    // would split.
    const qsizetype n = CellStore::ShownBytes;
    const QString ellipsis(QChar(0x2026));
    const auto a = [](qsizetype count) { return QByteArray(count, 'a'); };
    const auto as = [](qsizetype count) { return QString(count, QLatin1Char('a')); };
    const QString euro(QChar(0x20ac));
    const QString grin = QString::fromUtf8("\xf0\x9f\x98\x80");

    QTest::addRow("as long as shown: whole") << a(n) << as(n);
    QTest::addRow("one byte longer: cut") << a(n + 1) << as(n) + ellipsis;
    QTest::addRow("2-byte sequence ends at the cut")
        << a(n - 2) + "\xc3\xa9z" << as(n - 2) + QChar(0xe9) + ellipsis;
    QTest::addRow("2-byte sequence across the cut")
        << a(n - 1) + "\xc3\xa9" << as(n - 1) + ellipsis;
    QTest::addRow("3-byte sequence, 1 byte before the cut")
        << a(n - 1) + "\xe2\x82\xac" << as(n - 1) + ellipsis;
    QTest::addRow("3-byte sequence, 2 bytes before the cut")
        << a(n - 2) + "\xe2\x82\xacz" << as(n - 2) + ellipsis;
    QTest::addRow("3-byte sequence ends at the cut")
        << a(n - 3) + "\xe2\x82\xacz" << as(n - 3) + euro + ellipsis;
    // Three of the four bytes would fit, but part of a character is no character: the text stops
    // before it, at n - 3 letters, and the ellipsis follows.
    QTest::addRow("4-byte sequence, 3 bytes before the cut")
        << a(n - 3) + "\xf0\x9f\x98\x80z" << as(n - 3) + ellipsis;
    QTest::addRow("4-byte sequence ends at the cut")
        << a(n - 4) + "\xf0\x9f\x98\x80z" << as(n - 4) + grin + ellipsis;
    // Bytes that are no UTF-8 read as they would in the whole cell.
    QTest::addRow("stray continuation bytes at the cut")
        << a(n - 4) + "\x80\x80\x80\x80z" << as(n - 4) + QString(4, QChar(0xfffd)) + ellipsis;
    // The byte fc cannot start a UTF-8 character, so there is nothing to hold back: the one inside
    // the limit is shown as a replacement character and the one after it is cut.
    QTest::addRow("Latin-1 at the cut")
        << a(n - 1) + "\xfc\xfc" << as(n - 1) + QChar(0xfffd) + ellipsis;
}

void TestCellStore::longCellShownCut()
{
#ifdef Q_OS_WIN
    if (const QByteArrayView tag(QTest::currentDataTag()); tag == "stray continuation bytes at the cut" || tag == "Latin-1 at the cut")
        QSKIP("on Windows bytes that are no UTF-8 read in the ANSI code page (tst_windows)");
#endif
    QFETCH(QByteArray, cell);
    QFETCH(QString, shown);
    CellStore cells;
    cells.SetCells(FileNameColumn, 1, cell);
    const QModelIndex index = cells.index(0, FileNameColumn);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
    // The editor gets the whole text.
    QCOMPARE(index.data(Qt::EditRole).toString(), QString::fromUtf8(cell));
    QCOMPARE(cells.Cells(FileNameColumn, 1), cell);
}

void TestCellStore::longCellKeptWhole()
{
    // Ten million bytes, a two-byte character among them.
    const QByteArray cell = QByteArray("name-").repeated(2'000'000).insert(7, "\xc3\xa9");
    CellStore cells;
    cells.SetCells(FileNameColumn, 1, cell);
    const QModelIndex index = cells.index(0, FileNameColumn);

    // Edited in place like any other cell, in an editor that holds the whole text.
    QVERIFY(cells.flags(index).testFlag(Qt::ItemIsEditable));
    const QString whole = index.data(Qt::EditRole).toString();
    // The two-byte character is one unit of a QString, hence one less than the number of bytes. It
    // sits behind "name-na", so four units from position 5 read n, a, the accented letter and m.
    QCOMPARE(whole.size(), cell.size() - 1);
    QCOMPARE(whole.mid(5, 4), QStringLiteral("na\u00e9m"));
    QVERIFY(whole.endsWith(QStringLiteral("name-name-")));
    // The text handed back unchanged, as an editor does when the current cell moves, leaves
    // every byte as it was.
    QVERIFY(cells.setData(index, whole));
    QVERIFY(cells.Cells(FileNameColumn, 1) == cell);
    // A change anywhere, even past what the grid shows, is kept with all the rest.
    QVERIFY(cells.setData(index, QString(whole).append(u'!')));
    QVERIFY(cells.Cells(FileNameColumn, 1) == cell + '!');
}

void TestCellStore::setRowsLeavesWhatRowByRowLeaves_data()
{
    QTest::addColumn<int>("from");     // row count before
    QTest::addColumn<int>("firstRow"); // as passed
    QTest::addColumn<int>("rows");     // rows in the batch
    QTest::addColumn<int>("start");    // the row the batch lands on
    QTest::addRow("appended") << 3 << 3 << 4 << 3;
    QTest::addRow("over the old rows, more of them") << 5 << 2 << 6 << 2;
    QTest::addRow("over the old rows, fewer of them") << 8 << 1 << 3 << 1;
    QTest::addRow("exactly over the old rows") << 5 << 2 << 3 << 2;
    QTest::addRow("empty batch cuts the rows") << 6 << 2 << 0 << 2;
    QTest::addRow("empty batch at the end") << 4 << 4 << 0 << 4;
    QTest::addRow("past the end is at the end") << 3 << 9 << 2 << 3;
    // A first row of 0 is moved to 1, and one past the end is moved to the end (9 becomes 3
    // above), so a batch leaves neither an overwritten header nor a gap.
    QTest::addRow("never over the header") << 4 << 0 << 2 << 1;
    QTest::addRow("to a header alone") << 1 << 1 << 5 << 1;
}

// Builds the wanted result with the plain calls, then gives a second store with the same start the
// batch in one call. Cells, tips and counts must agree, while the signals must show a single
// insertion or removal.
void TestCellStore::setRowsLeavesWhatRowByRowLeaves()
{
    QFETCH(int, from);
    QFETCH(int, firstRow);
    QFETCH(int, rows);
    QFETCH(int, start);
    auto filled = [from](CellStore &cells) {
        cells.SetRowCount(from);
        for (int row = 0; row < from; ++row)
            for (int col = 0; col < CellStore::ColCount; ++col)
                cells.SetCells(col, row, "old" + QByteArray::number(row * 10 + col));
        // The tip sits on the last data row, so it survives where the batch is appended and is
        // lost where the batch covers or cuts that row. With a header alone there is no row to
        // hold it.
        if (from > 1)
            cells.SetStatusTip(from - 1, QStringLiteral("old tip"));
    };
    // The middle cell is empty on purpose of the comparison: an empty cell in the batch must
    // replace the old text, not leave it standing.
    auto cellOf = [](int col, int i) -> QByteArray {
        return col == 1 ? QByteArray() : "new" + QByteArray::number(i) + char('a' + col);
    };

    CellStore expected;
    filled(expected);
    expected.SetRowCount(start + rows);
    for (int i = 0; i < rows; ++i)
        for (int col = 0; col < CellStore::ColCount; ++col)
            expected.SetCells(col, start + i, cellOf(col, i));

    CellStore cells;
    filled(cells);
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&cells, &QAbstractItemModel::rowsRemoved);
    ListRows batch;
    for (int i = 0; i < rows; ++i)
        batch.append(cellOf(0, i), cellOf(1, i), cellOf(2, i));
    cells.SetRows(firstRow, batch);

    QCOMPARE(cells.RowCount(), expected.RowCount());
    for (int row = 0; row < cells.RowCount(); ++row) {
        for (int col = 0; col < CellStore::ColCount; ++col)
            QCOMPARE(cells.Cells(col, row), expected.Cells(col, row));
        // Rows from the landing row on must have no tip, whether they were written over or added.
        QCOMPARE(cells.StatusTip(row), row < start ? expected.StatusTip(row) : QString());
    }
    // The rows go in or out at once, whatever their number.
    QCOMPARE(inserted.size(), start + rows > from ? 1 : 0);
    QCOMPARE(removed.size(), start + rows < from ? 1 : 0);
    // SetRows takes the rows out of the batch, so a caller finds it empty afterwards and has to
    // fill it again before another call.
    QVERIFY(batch.isEmpty());
}

void TestCellStore::statusTipsBelongToTheirRow()
{
    CellStore cells;
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(cells, {"c", "a", "b", "d"});
    const QString changed = QStringLiteral("the file has changed");
    const QString missing = QStringLiteral("the file is missing");
    QSignalSpy data(&cells, &QAbstractItemModel::dataChanged);

    cells.SetStatusTip(1, changed);
    cells.SetStatusTip(3, missing);
    cells.SetStatusTip(4, changed);
    cells.SetStatusTip(0, changed);                // the header row has none
    cells.SetStatusTip(cells.RowCount(), missing); // nor a row past the end
    // Five calls but three signals: the header row and the row past the end take no tip, so they
    // announce nothing.
    QCOMPARE(data.size(), 3);
    QCOMPARE(data.first().at(0).value<QModelIndex>(), cells.index(0, 0));
    QVERIFY(data.first().at(2).value<QList<int>>().contains(Qt::ToolTipRole));

    // Shown on the Status cell only; a cell without one has no tool tip at all.
    QCOMPARE(cells.index(0, 0).data(Qt::ToolTipRole), QVariant(changed));
    QCOMPARE(cells.index(0, 1).data(Qt::ToolTipRole), QVariant());
    QCOMPARE(cells.index(1, 0).data(Qt::ToolTipRole), QVariant());
    QCOMPARE(cells.StatusTip(0), QString());

    // Rows "c", "a", "b", "d" sorted by key: the tips go with ids 1, 3 and 4.
    cells.SortRows(1, Qt::AscendingOrder);
    QCOMPARE(ids(cells), (QList<int>{2, 3, 1, 4}));
    const QStringList sorted = {QString(), missing, changed, changed};
    for (int row = 1; row < cells.RowCount(); ++row)
        QCOMPARE(cells.StatusTip(row), sorted.at(row - 1));

    // Writing the Status cell drops its tip, and so does an empty tip; other cells keep theirs.
    cells.SetCells(StatusColumn, 2, "OK");
    cells.SetCells(FingerprintColumn, 3, "changed by hand");
    cells.SetStatusTip(4, QString());
    QCOMPARE(cells.StatusTip(2), QString());
    QCOMPARE(cells.StatusTip(3), changed);
    QCOMPARE(cells.StatusTip(4), QString());

    // Rows removed and added again come back without one.
    cells.SetRowCount(3);
    cells.SetRowCount(5);
    QCOMPARE(cells.StatusTip(3), QString());
    QCOMPARE(cells.StatusTip(4), QString());

    cells.SetStatusTip(1, missing);
    cells.Clear();
    QCOMPARE(cells.StatusTip(1), QString());
    QCOMPARE(cells.index(0, 0).data(Qt::ToolTipRole), QVariant());
}

void TestCellStore::deferredChangesComeAsOne()
{
    CellStore cells;
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(cells, {"a", "b", "c", "d", "e", "f"});
    QSignalSpy data(&cells, &QAbstractItemModel::dataChanged);
    {
        const CellStore::DeferredChanges outer(cells);
        cells.SetCells(StatusColumn, 4, "NOK");
        {
            const CellStore::DeferredChanges inner(cells);
            cells.SetStatusTip(4, QStringLiteral("the file has changed"));
            cells.SetCells(FingerprintColumn, 2, "F");
        }
        cells.SetCells(StatusColumn, 5, "OK");
        // The cells are written at once; only their announcement waits.
        QCOMPARE(cells.Cells(StatusColumn, 4), QByteArray("NOK"));
        QCOMPARE(cells.index(3, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("the file has changed"));
        QCOMPARE(data.size(), 0);
    }
    QCOMPARE(data.size(), 1);
    // The signal covers one block around what was touched: data rows 2 to 5, which are model rows
    // 1 to 4, in full width, although no cell of column 2 was written. The end of the inner scope
    // must not announce anything yet.
    QCOMPARE(data.first().at(0).value<QModelIndex>(), cells.index(1, 0));
    QCOMPARE(data.first().at(1).value<QModelIndex>(), cells.index(4, 2));
    QVERIFY(data.first().at(2).value<QList<int>>().contains(Qt::ToolTipRole));

    // Rows removed meanwhile are left out; nothing written, nothing announced.
    data.clear();
    {
        const CellStore::DeferredChanges changes(cells);
        // Rows 2 and 6 are written, then the store shrinks to data rows 1 to 3. The pending range
        // of model rows 1 to 5 has to be cut to 1 to 2, or views would be given indexes that no
        // longer exist.
        cells.SetCells(StatusColumn, 2, "OK");
        cells.SetCells(StatusColumn, 6, "OK");
        cells.SetRowCount(4);
    }
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().at(0).value<QModelIndex>(), cells.index(1, 0));
    QCOMPARE(data.first().at(1).value<QModelIndex>(), cells.index(2, 2));
    data.clear();
    {
        const CellStore::DeferredChanges changes(cells);
        cells.SetCells(StatusColumn, 9, "OK"); // no such row
    }
    QCOMPARE(data.size(), 0);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCellStore)
#include "tst_cellstore.moc"
