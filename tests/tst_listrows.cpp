/*
 * Checks that ListRows gives back exactly the bytes put into it. One data-driven test writes the
 * same three cells once through append and once through resize and setCell, then reads them from
 * the rows and from a copy. The other two tests pin down that a changed copy leaves its source
 * alone and that positions outside the rows are ignored for reading and writing.
 */
#include "rows/ListRows.h"

#include <QTest>

class TestListRows : public QObject
{
    Q_OBJECT

private slots:
    void cellsKeepTheirBytes_data();
    void cellsKeepTheirBytes();
    void copiesAreIndependent();
    void outsideTheRowsNothingHappens();
};

void TestListRows::cellsKeepTheirBytes_data()
{
    QTest::addColumn<QByteArrayList>("cells"); // status, fingerprint, file name

    QTest::addRow("all empty") << QByteArrayList{"", "", ""};
    QTest::addRow("only a name") << QByteArrayList{"", "", "/a/b"};
    // The explicit lengths matter: without them the constructor would stop at the first zero byte,
    // and "\0" would become an empty cell.
    QTest::addRow("zero bytes and non-UTF-8")
        << QByteArrayList{QByteArray("\0", 1), QByteArray("\xff\0\xfe", 3), "caf\xe9"};
    // Lengths of one, two and three bytes in the row's block.
    QTest::addRow("127, 128 and 16384 bytes")
        << QByteArrayList{QByteArray(127, 's'), QByteArray(128, 'f'), QByteArray(16384, 'n')};
}

// Written by append and by setCell, and read back from the row and from a copy of the rows.
void TestListRows::cellsKeepTheirBytes()
{
    QFETCH(QByteArrayList, cells);

    ListRows rows;
    // Row 0 holds x, y and z so that its expected text can be computed as 'x' + col; it shows that
    // writing rows 1 and 2 leaves a neighbour alone.
    rows.append("x", "y", "z");
    rows.append(cells.at(0), cells.at(1), cells.at(2));
    rows.resize(3);
    for (int col = 0; col < ListRows::ColumnCount; ++col)
        rows.setCell(2, col, cells.at(col));
    const ListRows copy = rows;
    for (const ListRows *r : {static_cast<const ListRows *>(&rows), &copy}) {
        QCOMPARE(r->size(), 3);
        for (int col = 0; col < ListRows::ColumnCount; ++col) {
            QCOMPARE(r->cell(0, col).toByteArray(), QByteArray(1, char('x' + col)));
            QCOMPARE(r->cell(1, col).toByteArray(), cells.at(col));
            QCOMPARE(r->cell(2, col).toByteArray(), cells.at(col));
        }
    }
}

void TestListRows::copiesAreIndependent()
{
    ListRows rows;
    rows.append("OK", "F1", "/a/1");
    rows.append({}, {}, {});
    ListRows copy;
    copy = rows;
    copy.setCell(0, FingerprintColumn, "changed");
    copy.setCell(1, FileNameColumn, "/b/2");
    QCOMPARE(rows.cell(0, FingerprintColumn).toByteArray(), QByteArray("F1"));
    QCOMPARE(rows.cell(1, FileNameColumn).toByteArray(), QByteArray());
    QCOMPARE(copy.cell(0, FingerprintColumn).toByteArray(), QByteArray("changed"));
    QCOMPARE(copy.cell(0, StatusColumn).toByteArray(), QByteArray("OK"));
    QCOMPARE(copy.cell(1, FileNameColumn).toByteArray(), QByteArray("/b/2"));
}

void TestListRows::outsideTheRowsNothingHappens()
{
    ListRows rows;
    rows.append("s", "f", "n");
    for (const auto &[row, col] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 3}}) {
        rows.setCell(row, col, "written");
        QCOMPARE(rows.cell(row, col).toByteArray(), QByteArray());
    }
    // A write to row 1 of a one-row list must not add that row.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.cell(0, FileNameColumn).toByteArray(), QByteArray("n"));
    rows.resize(-1);
    QVERIFY(rows.isEmpty());
}

QTEST_GUILESS_MAIN(TestListRows)
#include "tst_listrows.moc"
