#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "platform/FileDialogs.h"
#include "support/FakeChooser.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<QByteArray> column(const CellStore &cells, int col)
{
    QList<QByteArray> texts;
    for (int row = 1; row < cells.RowCount(); ++row)
        texts << cells.Cells(col, row);
    return texts;
}

void fillRows(CellStore &cells, const QList<QList<QByteArray>> &rows)
{
    cells.SetRowCount(int(rows.size()) + 1);
    WriteHeaderRow(cells);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < CellStore::ColCount; ++c)
            cells.SetCells(c, r + 1, rows.at(r).value(c));
}

} // namespace

class TestFingerprints : public QObject
{
    Q_OBJECT

private slots:
    void fingerprintText_data();
    void fingerprintText();
    void selectFillsFreshList();
    void selectCancelledKeepsList();
    void clearLeavesRowsOfLastShowing_data();
    void clearLeavesRowsOfLastShowing();
    void generateWritesFingerprintsOnly();
    void generateGivesUnreadableFilesNoFingerprint();
    void generateWithHeaderAloneDoesNothing();
    void verifyMarksEachRow_data();
    void verifyMarksEachRow();
    void verifyAfterChangeAndRestore();

private:
    QTemporaryDir m_dir;
};

void TestFingerprints::fingerprintText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("empty message")
        << QByteArray::fromHex("d41d8cd98f00b204e9800998ecf8427e") << EmptyFileFingerprint;
    QTest::addRow("bytes below 0x10 keep their zero")
        << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
        << QByteArray("00:01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F");
    QTest::addRow("upper case, all ones") << QByteArray(16, '\xff')
                                          << QByteArray("FF:FF:FF:FF:FF:"
                                                        "FF:FF:FF:FF:FF:"
                                                        "FF:FF:FF:FF:FF:"
                                                        "FF");
}

void TestFingerprints::fingerprintText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    TMD5Digest digest{};
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char *>(digest.data()));
    QCOMPARE(FingerprintText(digest), text);
    QCOMPARE(FingerprintText(digest).size(), 47);
}

void TestFingerprints::selectFillsFreshList()
{
    CellStore cells;
    fillRows(cells, {{"OK", EmptyFileFingerprint, "/old/one"}});
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    chooser.answer({"/data/a", "/data/b", "/other/c"});

    SelectFiles(dialog, QStringLiteral("Lists|*.fpt|"), cells);

    const FileRequest &request = chooser.requests.last();
    QCOMPARE(request.title, QStringLiteral("Add Files To List"));
    QCOMPARE(request.filter, QStringLiteral("Lists|*.fpt|"));
    QCOMPARE(request.options, TOpenOptions(ofAllowMultiSelect) | ofPathMustExist | ofFileMustExist);
    QCOMPARE(gridRows(cells), (QList<QByteArrayList>{{"Status", "Fingerprint", "File Name"},
                                                     {"", "", "/data/a"},
                                                     {"", "", "/data/b"},
                                                     {"", "", "/other/c"}}));
}

void TestFingerprints::selectCancelledKeepsList()
{
    CellStore cells;
    fillRows(cells, {{"NOK", "AB", "/old/one"}, {"OK", EmptyFileFingerprint, "/old/two"}});
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    chooser.cancel();
    SelectFiles(dialog, QString(), cells);
    QCOMPARE(gridRows(cells).mid(1),
             (QList<QByteArrayList>{{"NOK", "AB", "/old/one"},
                                    {"OK", EmptyFileFingerprint, "/old/two"}}));
}

void TestFingerprints::clearLeavesRowsOfLastShowing_data()
{
    QTest::addColumn<QList<QByteArray>>("lastShowing"); // empty: cancelled or never shown
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("rowCount");
    QTest::addRow("first command after start-up") << QList<QByteArray>() << false << 1;
    QTest::addRow("after a cancelled showing") << QList<QByteArray>() << true << 1;
    QTest::addRow("after a Select of three files")
        << QList<QByteArray>{"/a", "/b", "/c"} << true << 4;
    QTest::addRow("after a Load of one list") << QList<QByteArray>{"/lists/week.fpt"} << true << 2;
}

void TestFingerprints::clearLeavesRowsOfLastShowing()
{
    QFETCH(QList<QByteArray>, lastShowing);
    QFETCH(bool, shown);
    QFETCH(int, rowCount);
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    if (shown) {
        if (lastShowing.isEmpty())
            chooser.cancel();
        else
            chooser.answer(lastShowing);
        (void)dialog.Execute();
    }
    CellStore cells;
    fillRows(cells, {{"OK", "X", "/f1"},
                     {"NOK", "Y", "/f2"},
                     {"", "", "/f3"},
                     {"", "", "/f4"},
                     {"", "", "/f5"}});

    ClearList(dialog, cells);

    QCOMPARE(cells.RowCount(), rowCount);
    QCOMPARE(cells.Cells(0, 0), QByteArray("Status"));
    QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
    for (int col = 0; col < CellStore::ColCount; ++col)
        QCOMPARE(column(cells, col), QList<QByteArray>(rowCount - 1));
}

void TestFingerprints::generateWritesFingerprintsOnly()
{
    const QByteArray empty = writeFile(m_dir.filePath(QStringLiteral("empty")), {});
    const QByteArray abc = writeFile(m_dir.filePath(QStringLiteral("abc")), "abc");
    CellStore cells;
    fillRows(cells, {{"OK", "typed by hand", abc}, {"NOK", "", empty}});

    QObject owner;
    GenerateFingerprints(cells, &owner);

    QCOMPARE(column(cells, FingerprintColumn),
             (QList<QByteArray>{"90:01:50:98:3C:D2:4F:B0:D6:96:3F:7D:28:E1:7F:72",
                                EmptyFileFingerprint}));
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "NOK"}));
    QCOMPARE(column(cells, FileNameColumn), (QList<QByteArray>{abc, empty}));
    QVERIFY(owner.children().isEmpty()); // each component is freed after its row
}

void TestFingerprints::generateGivesUnreadableFilesNoFingerprint()
{
    CellStore cells;
    const QByteArray missing = QFile::encodeName(m_dir.filePath(QStringLiteral("missing")));
    fillRows(cells,
             {{"", "old", missing}, {"", "old", ""}, {"", "old", QFile::encodeName(m_dir.path())}});
    GenerateFingerprints(cells, nullptr);
    QCOMPARE(column(cells, FingerprintColumn), QList<QByteArray>(3));
}

void TestFingerprints::generateWithHeaderAloneDoesNothing()
{
    CellStore cells;
    cells.SetRowCount(1);
    WriteHeaderRow(cells);
    GenerateFingerprints(cells, nullptr);
    QCOMPARE(cells.RowCount(), 1);
    QCOMPARE(cells.Cells(1, 0), QByteArray("Fingerprint"));
}

void TestFingerprints::verifyMarksEachRow_data()
{
    QTest::addColumn<QByteArray>("fingerprint");
    QTest::addColumn<QByteArray>("status");
    QTest::addRow("exact text") << EmptyFileFingerprint << QByteArray("OK");
    QTest::addRow("empty cell") << QByteArray() << QByteArray("NOK");
    QTest::addRow("lower case") << EmptyFileFingerprint.toLower() << QByteArray("NOK");
    QTest::addRow("trailing blank") << EmptyFileFingerprint + ' ' << QByteArray("NOK");
    QTest::addRow("leading blank") << ' ' + EmptyFileFingerprint << QByteArray("NOK");
    QTest::addRow("without colons")
        << QByteArray("D41D8CD98F00B204E9800998ECF8427E") << QByteArray("NOK");
}

void TestFingerprints::verifyMarksEachRow()
{
    QFETCH(QByteArray, fingerprint);
    QFETCH(QByteArray, status);
    const QByteArray empty = writeFile(m_dir.filePath(QStringLiteral("empty")), {});
    CellStore cells;
    fillRows(cells, {{"previous", fingerprint, empty}});
    QList<int> codes;
    VerifyFingerprints(cells, nullptr, [&](int code) { codes << code; });
    QCOMPARE(cells.Cells(StatusColumn, 1), status);
    QCOMPARE(cells.Cells(FingerprintColumn, 1), fingerprint);
    QCOMPARE(cells.Cells(FileNameColumn, 1), empty);
    QCOMPARE(codes, status == "OK" ? QList<int>() : QList<int>{2});
}

void TestFingerprints::verifyAfterChangeAndRestore()
{
    const QByteArray a = writeFile(m_dir.filePath(QStringLiteral("a")), "first file");
    const QByteArray b = writeFile(m_dir.filePath(QStringLiteral("b")), "second file");
    const QByteArray missing = QFile::encodeName(m_dir.filePath(QStringLiteral("gone")));
    CellStore cells;
    fillRows(cells, {{"", "", a}, {"", "", b}, {"", "", missing}});
    GenerateFingerprints(cells, nullptr);
    // A file that cannot be read never matches, not even an empty Fingerprint cell.
    QCOMPARE(cells.Cells(FingerprintColumn, 3), QByteArray());

    QList<int> codes;
    const auto showErr = [&](int code) { codes << code; };
    VerifyFingerprints(cells, nullptr, showErr);
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "OK", "NOK"}));
    QCOMPARE(codes, QList<int>{2});

    writeFile(m_dir.filePath(QStringLiteral("b")), "second filE");
    codes.clear();
    VerifyFingerprints(cells, nullptr, showErr);
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "NOK", "NOK"}));
    QCOMPARE(codes, (QList<int>{2, 2}));

    writeFile(m_dir.filePath(QStringLiteral("b")), "second file");
    writeFile(m_dir.filePath(QStringLiteral("gone")), "");
    cells.SetCells(FingerprintColumn, 3, EmptyFileFingerprint);
    codes.clear();
    VerifyFingerprints(cells, nullptr, showErr);
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "OK", "OK"}));
    QVERIFY(codes.isEmpty());
}

QTEST_GUILESS_MAIN(TestFingerprints)
#include "tst_fingerprints.moc"
