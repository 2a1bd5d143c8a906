/*
 * Tests the commands behind a list of files and their MD5 fingerprints: picking files, clearing
 * the list, generating fingerprints and verifying them. The tests fill a CellStore with a header
 * in row 0 and one file per row below it, run commands on it, and compare the cells, status tips
 * and error calls that result. Where a test verifies against earlier contents, Generate has to run
 * before the files are altered. The later tests repeat the same work with several engines, thread
 * counts and descriptor limits, and expect the outcome not to depend on them.
 */
#include "fingerprints/Fingerprints.h"
#include "grid/CellStore.h"
#include "platform/FileDialogs.h"
#include "support/FakeChooser.h"
#include "support/ReferenceFingerprint.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts at row 1, so the header is left out: a store of four rows gives three texts, and one with
// the header alone gives an empty list.
QList<QByteArray> column(const CellStore &cells, int col)
{
    QList<QByteArray> texts;
    for (int row = 1; row < cells.RowCount(); ++row)
        texts << cells.Cells(col, row);
    return texts;
}

// Row r of the list lands in grid row r + 1, below the header. value(c) yields an empty text where
// a list is shorter than ColCount, so callers may leave trailing cells out.
void fillRows(CellStore &cells, const QList<QList<QByteArray>> &rows)
{
    cells.SetRowCount(int(rows.size()) + 1);
    WriteHeaderRow(cells);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < CellStore::ColCount; ++c)
            cells.SetCells(c, r + 1, rows.at(r).value(c));
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus "_data", which runs first; the test then
// runs once per data row. A renamed slot has to keep its partner's name in step.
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
    void verifyTellsWhyRowsFail_data();
    void verifyTellsWhyRowsFail();
    void manyFilesInRowOrder_data();
    void manyFilesInRowOrder();
    void fewDescriptorsChangeNoResult_data();
    void fewDescriptorsChangeNoResult();

private:
    // Lives as long as the test object, so files stay from one test function to the next. The name
    // "missing" must therefore not be created here by any test, and "gone" only at the end of the
    // one test that uses it.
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
    // The length comes from the data row, so each row must hold exactly the 16 bytes of an MD5
    // digest.
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char *>(digest.data()));
    QCOMPARE(FingerprintText(digest), text);
    // 16 pairs of hex digits with 15 colons between them: 16 * 2 + 15 = 47.
    QCOMPARE(FingerprintText(digest).size(), 47);
}

void TestFingerprints::selectFillsFreshList()
{
    CellStore cells;
    // All three cells of the old row are filled, so the comparison below shows both that its name
    // goes and that no old status or fingerprint is left beside a new name.
    fillRows(cells, {{"OK", EmptyFileFingerprint, "/old/one"}});
    FakeChooser chooser;
    TOpenDialog dialog(chooser);
    chooser.answer({"/data/a", "/data/b", "/other/c"});

    SelectFiles(dialog, QStringLiteral("Lists|*.fpt|"), cells);

    // last() needs a non-empty list, so this line relies on SelectFiles having shown the dialog.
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
    // Neither row is what a fresh list would hold, and "AB" is no complete fingerprint, so finding
    // both unaltered shows that a cancelled dialog leaves the cells alone.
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
    // Counts the header too: three names give 4, one name gives 2, and a cancelled or absent
    // showing gives 1.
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
        // The empty list means "cancel" only if the dialog is shown at all. With shown false the
        // dialog stays untouched, which is the state just after start-up.
        if (lastShowing.isEmpty())
            chooser.cancel();
        else
            chooser.answer(lastShowing);
        (void)dialog.Execute();
    }
    CellStore cells;
    // Five filled rows are more than any case keeps, so each case has to drop rows and also blank
    // those that stay. After a Select of three files, rows 4 and 5 go and rows 1 to 3 are left
    // empty.
    fillRows(cells, {{"OK", "X", "/f1"},
                     {"NOK", "Y", "/f2"},
                     {"", "", "/f3"},
                     {"", "", "/f4"},
                     {"", "", "/f5"}});

    ClearList(dialog, cells);

    QCOMPARE(cells.RowCount(), rowCount);
    QCOMPARE(cells.Cells(0, 0), QByteArray("Status"));
    QCOMPARE(cells.Cells(2, 0), QByteArray("File Name"));
    // The parentheses make a list of rowCount - 1 empty texts. With a row count of 1 that is an
    // empty list, which is also what column() returns for a header alone.
    for (int col = 0; col < CellStore::ColCount; ++col)
        QCOMPARE(column(cells, col), QList<QByteArray>(rowCount - 1));
}

void TestFingerprints::generateWritesFingerprintsOnly()
{
    const QByteArray empty = writeFile(m_dir.filePath(QStringLiteral("empty")), {});
    const QByteArray abc = writeFile(m_dir.filePath(QStringLiteral("abc")), "abc");
    CellStore cells;
    // One Fingerprint cell holds text that is no fingerprint and the other holds nothing; both
    // have to be overwritten. The two Status texts differ so that a change to either would show.
    fillRows(cells, {{"OK", "typed by hand", abc}, {"NOK", "", empty}});

    GenerateFingerprints(cells);

    // The first text is the well-known MD5 digest of the three bytes "abc". The order follows the
    // rows, not the order in which the files were written.
    QCOMPARE(column(cells, FingerprintColumn),
             (QList<QByteArray>{"90:01:50:98:3C:D2:4F:B0:D6:96:3F:7D:28:E1:7F:72",
                                EmptyFileFingerprint}));
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "NOK"}));
    QCOMPARE(column(cells, FileNameColumn), (QList<QByteArray>{abc, empty}));
}

void TestFingerprints::generateGivesUnreadableFilesNoFingerprint()
{
    CellStore cells;
    const QByteArray missing = QFile::encodeName(m_dir.filePath(QStringLiteral("missing")));
    // Three ways to have nothing to read: a missing file, an empty name and a folder. "old" in
    // each Fingerprint cell shows that a failed read empties the cell and does not keep a
    // fingerprint that no longer stands for anything.
    fillRows(cells,
             {{"", "old", missing}, {"", "old", ""}, {"", "old", QFile::encodeName(m_dir.path())}});
    GenerateFingerprints(cells);
    QCOMPARE(column(cells, FingerprintColumn), QList<QByteArray>(3));
}

void TestFingerprints::generateWithHeaderAloneDoesNothing()
{
    CellStore cells;
    cells.SetRowCount(1);
    WriteHeaderRow(cells);
    GenerateFingerprints(cells);
    QCOMPARE(cells.RowCount(), 1);
    // The header's own Fingerprint cell is checked because a loop that began at row 0 would take
    // the header for a file and overwrite this text.
    QCOMPARE(cells.Cells(1, 0), QByteArray("Fingerprint"));
}

void TestFingerprints::verifyMarksEachRow_data()
{
    // The file under test has no bytes, so only the exact text of EmptyFileFingerprint matches.
    // The other spellings carry the same digest or nothing, and still count as "NOK": the cell is
    // compared as text, without trimming or folding case.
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
    // "previous" is neither of the two results, so a Status cell that Verify failed to write
    // cannot pass for one.
    fillRows(cells, {{"previous", fingerprint, empty}});
    QList<int> codes;
    VerifyFingerprints(cells, [&](int code) { codes << code; });
    QCOMPARE(cells.Cells(StatusColumn, 1), status);
    QCOMPARE(cells.Cells(FingerprintColumn, 1), fingerprint);
    QCOMPARE(cells.Cells(FileNameColumn, 1), empty);
    // The braces make a list holding the number 2, not a list of two items. A failing row gives
    // one call with code 2, a matching row gives none, and the other two cells stay as they were
    // in both cases.
    QCOMPARE(codes, status == "OK" ? QList<int>() : QList<int>{2});
}

// Takes one list through three Verifies: the statuses go from OK, OK, NOK to OK, NOK, NOK once b
// changes, and to OK in all rows once b is restored and the missing file exists.
void TestFingerprints::verifyAfterChangeAndRestore()
{
    const QByteArray a = writeFile(m_dir.filePath(QStringLiteral("a")), "first file");
    const QByteArray b = writeFile(m_dir.filePath(QStringLiteral("b")), "second file");
    const QByteArray missing = QFile::encodeName(m_dir.filePath(QStringLiteral("gone")));
    CellStore cells;
    fillRows(cells, {{"", "", a}, {"", "", b}, {"", "", missing}});
    GenerateFingerprints(cells);
    // A file that cannot be read never matches, not even an empty Fingerprint cell.
    QCOMPARE(cells.Cells(FingerprintColumn, 3), QByteArray());

    QList<int> codes;
    const auto showErr = [&](int code) { codes << code; };
    VerifyFingerprints(cells, showErr);
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "OK", "NOK"}));
    QCOMPARE(codes, QList<int>{2});

    // The new text has the same 11 bytes in length and differs in one letter's case, so a
    // comparison of file sizes would not notice it.
    writeFile(m_dir.filePath(QStringLiteral("b")), "second filE");
    // The callback only appends, so the list has to be emptied for the next Verify to be counted
    // by itself.
    codes.clear();
    VerifyFingerprints(cells, showErr);
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "NOK", "NOK"}));
    QCOMPARE(codes, (QList<int>{2, 2}));

    writeFile(m_dir.filePath(QStringLiteral("b")), "second file");
    // Generate left row 3 without a fingerprint, as the file did not exist then. Creating the file
    // is not enough for "OK": the cell also needs the fingerprint of an empty file, set in the
    // next step.
    writeFile(m_dir.filePath(QStringLiteral("gone")), "");
    cells.SetCells(FingerprintColumn, 3, EmptyFileFingerprint);
    codes.clear();
    VerifyFingerprints(cells, showErr);
    QCOMPARE(column(cells, StatusColumn), (QList<QByteArray>{"OK", "OK", "OK"}));
    QVERIFY(codes.isEmpty());
}

// Lets the engine be the type of a test data column. The macro has to stand outside any namespace
// and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(MD5Batch::Engine)

namespace {

// The digests run on worker threads while the command waits; what the cells show must not
// depend on how many.
void addEngines()
{
    QTest::addColumn<MD5Batch::Engine>("engine");
    QTest::addColumn<int>("threads");
    QTest::addRow("fastest engine, 1 thread") << MD5Batch::Engine::Automatic << 1;
    QTest::addRow("fastest engine, 4 threads") << MD5Batch::Engine::Automatic << 4;
    // 200 is above the 100 files of the longest list that these rows are used with, so some
    // threads have no file of their own.
    QTest::addRow("fastest engine, more threads than files") << MD5Batch::Engine::Automatic << 200;
    QTest::addRow("scalar engine, 1 thread") << MD5Batch::Engine::Scalar << 1;
    QTest::addRow("scalar engine, 4 threads") << MD5Batch::Engine::Scalar << 4;
}

// For each showErr call, the last row whose Status cell Verify had written by then.
struct MarkedRows
{
    // A reference, so each call sees the grid as it is at that moment. The caller must put "old"
    // in the Status cell of every file row before Verify, since any other text counts as marked.
    const CellStore &cells;
    QList<int> atCalls;
    void operator()(int code)
    {
        QCOMPARE(code, 2);
        QCOMPARE(QThread::currentThread(), cells.thread()); // never from a worker
        // Looks for the highest marked row and does not stop at the first unmarked one, so marking
        // ahead shows up. If row 2 fails while rows 1 and 2 are marked, 2 is noted; had row 5 been
        // marked by then, it would be 5, and the comparison with the failing rows would not hold.
        int last = 0;
        for (int row = 1; row < cells.RowCount(); ++row)
            if (cells.Cells(StatusColumn, row) != "old")
                last = row;
        atCalls << last;
    }
};

} // namespace

void TestFingerprints::verifyTellsWhyRowsFail_data()
{
    addEngines();
}

void TestFingerprints::verifyTellsWhyRowsFail()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: FIFOs, link loops, /proc and /dev");
#else
    QFETCH(MD5Batch::Engine, engine);
    QFETCH(int, threads);
    // A folder for this data row alone: the test ends with "gone" created, which would spoil the
    // missing-file rows of the next engine if they shared a folder.
    const QTemporaryDir scratch;
    const QString dir = scratch.path();
    auto at = [&dir](const char *name) {
        return QFile::encodeName(dir + u'/' + QLatin1String(name));
    };
    const QByteArray same = writeFile(dir + QStringLiteral("/same"), "unchanged");
    const QByteArray changed = writeFile(dir + QStringLiteral("/changed"), "before");
    const QByteArray unsignedFile = writeFile(dir + QStringLiteral("/no fingerprint"), "x");
    // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer
    // and hang the test, so the row also shows that the file's kind is found out without such a
    // wait.
    const QByteArray fifo = at("fifo");
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // The link names itself, so following it never reaches a file and the system gives up with
    // ELOOP.
    const QByteArray loop = at("loop");
    QCOMPARE(::symlink(loop.constData(), loop.constData()), 0);

    // An empty fingerprint here means "keep what Generate wrote", except for unsignedFile, where
    // the cell really is emptied. The tip is the full text expected after the first Verify.
    struct Row
    {
        QByteArray path;
        QByteArray fingerprint;
        QByteArray status;
        QString tip;
    };
    // The reason is taken from strerror at run time, so the expected text follows the wording and
    // language of the C library in use.
    const auto unreadable = [](int error) {
        return QStringLiteral("At the last Verify: the file could not be read: ") +
               QString::fromLocal8Bit(std::strerror(error));
    };
    // List index i is grid row i + 1, and later checks use the numbers: "changed" is row 2 and
    // "gone" is row 3, so new entries should not go before them. A path that runs through a
    // regular file counts as missing, as does an empty name. The 300 letters exceed the usual
    // limit of 255 bytes for one name. The same good file stands first and last, so a match is
    // also expected after a run of failures.
    const QList<Row> rows = {
        {same, {}, "OK", {}},
        {changed, {}, "NOK", QStringLiteral("At the last Verify: the file had changed")},
        {at("gone"), EmptyFileFingerprint, "NOK",
         QStringLiteral("At the last Verify: the file was missing")},
        {at("no folder/gone"),
         {},
         "NOK",
         QStringLiteral("At the last Verify: the file was missing")},
        {same + "/below a file",
         {},
         "NOK",
         QStringLiteral("At the last Verify: the file was missing")},
        {{}, {}, "NOK", QStringLiteral("At the last Verify: the file was missing")},
        {loop, {}, "NOK", unreadable(ELOOP)},
        {at("") + QByteArray(300, 'n'), {}, "NOK", unreadable(ENAMETOOLONG)},
        {"/proc/self/mem", {}, "NOK", unreadable(EIO)}, // opens, but its first read fails
        {fifo, {}, "NOK", QStringLiteral("At the last Verify: it was not a regular file")},
        {QFile::encodeName(dir),
         {},
         "NOK",
         QStringLiteral("At the last Verify: it was not a regular file")},
        {"/dev/null", {}, "NOK", QStringLiteral("At the last Verify: it was not a regular file")},
        {unsignedFile, {}, "NOK", QStringLiteral("At the last Verify: the row had no fingerprint")},
        {same, {}, "OK", {}},
    };
    CellStore cells;
    cells.SetRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        cells.SetCells(FingerprintColumn, i + 1, rows[i].fingerprint);
        cells.SetCells(FileNameColumn, i + 1, rows[i].path);
    }
    // Has to run before "changed" is rewritten, so that its row keeps the fingerprint of the
    // earlier contents.
    GenerateFingerprints(cells, engine, threads);
    QCOMPARE(cells.Cells(FingerprintColumn, 3), QByteArray()); // nothing for a missing file
    // Plants values that Verify has to replace, stale tips on good rows included. "gone" gets a
    // fingerprint by hand, because Generate could not give it one. The other unreadable rows keep
    // an empty cell, yet their expected tips name the trouble with the file: that reason comes
    // before the lack of a fingerprint.
    for (int i = 0; i < rows.size(); ++i) {
        cells.SetCells(StatusColumn, i + 1, "old");
        if (!rows[i].fingerprint.isEmpty() || rows[i].path == unsignedFile)
            cells.SetCells(FingerprintColumn, i + 1, rows[i].fingerprint);
        cells.SetStatusTip(i + 1, QStringLiteral("stale tip"));
    }
    // Six bytes, as many as "before", so the change can't be told from the file's size.
    writeFile(dir + QStringLiteral("/changed"), "after!");

    MarkedRows marked{cells, {}};
    // std::ref keeps the calls in this object. Passed by value, a copy could collect them and
    // marked.atCalls would stay empty.
    VerifyFingerprints(cells, std::ref(marked), engine, threads);

    // Comes to rows 2 to 13, as only the first and the last of the 14 rows match.
    QList<int> nokRows;
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(cells.Cells(StatusColumn, i + 1), rows[i].status);
        QCOMPARE(cells.StatusTip(i + 1), rows[i].tip);
        if (rows[i].status == "NOK")
            nokRows << i + 1;
    }
    // One call per "NOK", made once its row and every row above it had been marked.
    QCOMPARE(marked.atCalls, nokRows);

    // Verified again once every file reads as it did: the tips go with the reasons.
    writeFile(dir + QStringLiteral("/changed"), "before");
    VerifyFingerprints(
        cells, [](int) {}, engine, threads);
    QCOMPARE(cells.Cells(StatusColumn, 2), QByteArray("OK"));
    QCOMPARE(cells.StatusTip(2), QString());
    QCOMPARE(cells.StatusTip(3), QStringLiteral("At the last Verify: the file was missing"));

    // A missing file that comes back changed: its tip is replaced.
    writeFile(dir + QStringLiteral("/gone"), "not empty");
    // Row 3 still holds the fingerprint of an empty file while the file now has nine bytes, so the
    // reason moves from missing to changed.
    VerifyFingerprints(
        cells, [](int) {}, engine, threads);
    QCOMPARE(cells.Cells(StatusColumn, 3), QByteArray("NOK"));
    QCOMPARE(cells.StatusTip(3), QStringLiteral("At the last Verify: the file had changed"));
#endif
}

void TestFingerprints::manyFilesInRowOrder_data()
{
    addEngines();
}

void TestFingerprints::manyFilesInRowOrder()
{
    // More files than lanes, large ones among small ones and failures between them, each row
    // compared with the single-file engine.
    QFETCH(MD5Batch::Engine, engine);
    QFETCH(int, threads);
    const QTemporaryDir scratch;
    const QString dir = scratch.path();
    QList<QByteArray> paths;
    // The fixed seed gives the same sizes and bytes on each run and for each engine, so a failure
    // can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 100; ++i) {
        const QString path = dir + QStringLiteral("/f%1").arg(i);
        // Hits i = 4, 13, 22 and so on up to 94, which makes 11 missing files. Their paths still
        // go into the list, or the later rows would no longer line up with i.
        if (i % 9 == 4) {
            paths << QFile::encodeName(path); // missing
            continue;
        }
        // The large files are i = 0, 23, 46, 69 and 92, none of which is among the missing ones.
        // The rest stay below 9000 bytes and can be empty.
        const qsizetype size = i % 23 == 0 ? 300000 + i : qsizetype(random.bounded(9000));
        QByteArray content(size, Qt::Uninitialized);
        for (char &c : content)
            c = char(random.bounded(256));
        paths << writeFile(path, content);
    }
    CellStore cells;
    cells.SetRowCount(int(paths.size()) + 1);
    for (int i = 0; i < paths.size(); ++i)
        cells.SetCells(FileNameColumn, i + 1, paths[i]);

    GenerateFingerprints(cells, engine, threads);
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(cells.Cells(FingerprintColumn, i + 1),
                 ReferenceFingerprint(paths[i]).value_or(QByteArray()));

    // Every fourth file changed: "NOK" on exactly those rows and the missing ones, in order.
    QList<int> nokRows;
    // The missing files are tested for first, so none is created by the change: i = 13 fits both
    // conditions and stays missing. That leaves 22 changed files beside the 11 missing, 33 "NOK"
    // rows in ascending order.
    for (int i = 0; i < paths.size(); ++i) {
        cells.SetCells(StatusColumn, i + 1, "old");
        if (i % 9 == 4)
            nokRows << i + 1;
        else if (i % 4 == 1) {
            writeFile(QFile::decodeName(paths[i]), "changed " + QByteArray::number(i));
            nokRows << i + 1;
        }
    }
    MarkedRows marked{cells, {}};
    VerifyFingerprints(cells, std::ref(marked), engine, threads);
    QCOMPARE(marked.atCalls, nokRows);
    for (int row = 1; row < cells.RowCount(); ++row)
        QCOMPARE(cells.Cells(StatusColumn, row),
                 nokRows.contains(row) ? QByteArray("NOK") : QByteArray("OK"));
}

namespace {

#ifndef Q_OS_WIN
// Lowers the soft limit of open files so that exactly free descriptor numbers stay free below
// it, and puts the limit back when it goes.
class DescriptorLimit
{
public:
    // The limit is one above the highest number a new descriptor may get. With 0, 1, 2 and 5 open
    // and free = 2, the loop counts 3 and 4, then steps over 5 and stops at 6. With free = 0 it
    // stops at 3; descriptor 5 stays usable, since a lowered limit only affects new ones.
    explicit DescriptorLimit(int free)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        QList<int> open;
        if (DIR *fds = ::opendir("/proc/self/fd")) {
            while (const dirent *entry = ::readdir(fds)) {
                bool number = false;
                // The entries "." and ".." are not numbers and drop out here. The descriptor that
                // lists the folder is left out too, because closedir frees it before the limit is
                // applied.
                const int fd = QByteArray(entry->d_name).toInt(&number);
                if (number && fd != ::dirfd(fds))
                    open << fd;
            }
            ::closedir(fds);
        }
        rlim_t limit = 0;
        for (int unused = 0; unused < free || open.contains(int(limit)); ++limit)
            if (!open.contains(int(limit)))
                ++unused;
        // Starting from the old values keeps the hard limit as it is. An ordinary process cannot
        // raise a lowered hard limit again, and the destructor could then fail to restore it.
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    // A copy would restore the limit when it goes, while the other object is still meant to hold
    // it down.
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};
#endif

// What Generate and Verify leave: every cell, every tip, and the row each showErr came after.
struct Outcome
{
    // Includes the header as row 0, while tips begin with grid row 1: rows[i] goes with tips[i -
    // 1]. An Outcome without any rows stands for a limit that could not be set.
    QList<QByteArrayList> rows;
    QStringList tips;
    QList<int> errorRows;
    bool operator==(const Outcome &) const = default;
};

#ifndef Q_OS_WIN
// Text for the failure message. value() gives an empty tip where none is stored, and an Outcome
// without rows yields just the opening words.
QByteArray describe(const Outcome &outcome)
{
    QByteArray text = "showErr after rows";
    for (int row : outcome.errorRows)
        text += ' ' + QByteArray::number(row);
    for (qsizetype i = 1; i < outcome.rows.size(); ++i)
        text += "\n" + outcome.rows[i].join(" | ") + " | " + outcome.tips.value(i - 1).toUtf8();
    return text;
}
#endif

} // namespace

void TestFingerprints::fewDescriptorsChangeNoResult_data()
{
    // Where a row names a lane count, the free descriptors are fewer than the lanes, so the lanes
    // cannot each hold a file open at once.
    QTest::addColumn<MD5Batch::Engine>("engine");
    QTest::addColumn<int>("free");
    QTest::addRow("24 lanes, 1 free descriptor") << MD5Batch::Engine::Lanes24 << 1;
    QTest::addRow("24 lanes, 2 free descriptors") << MD5Batch::Engine::Lanes24 << 2;
    QTest::addRow("24 lanes, 3 free descriptors") << MD5Batch::Engine::Lanes24 << 3;
    QTest::addRow("24 lanes, 7 free descriptors") << MD5Batch::Engine::Lanes24 << 7;
    QTest::addRow("16 lanes, 4 free descriptors") << MD5Batch::Engine::Lanes16 << 4;
    QTest::addRow("48 lanes, 2 free descriptors") << MD5Batch::Engine::Lanes48 << 2;
    QTest::addRow("fastest engine, 2 free descriptors") << MD5Batch::Engine::Automatic << 2;
    QTest::addRow("scalar engine, 1 free descriptor") << MD5Batch::Engine::Scalar << 1;
}

void TestFingerprints::fewDescriptorsChangeNoResult()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX case: the descriptor limit (RLIMIT_NOFILE)");
#else
    // Files of one folder (opened relative to it), long ones among short ones, missing and
    // changed ones between them: with only a few descriptors free, Generate and Verify give what
    // they give with plenty, which is what one file at a time gives.
    QFETCH(MD5Batch::Engine, engine);
    QFETCH(int, free);
    const QTemporaryDir scratch;
    QList<QByteArray> paths;
    QList<QByteArray> contents;
    for (int i = 0; i < 30; ++i) {
        paths << QFile::encodeName(scratch.filePath(QStringLiteral("f%1").arg(i)));
        // Every fifth file has at least 200000 bytes, the others 100 to 2900. Each is filled with
        // its own character, from 'a' to '~', so a fingerprint written to the wrong row shows.
        contents << QByteArray(i % 5 == 0 ? 200000 + i : 100 * i, char('a' + i));
    }
    // Two files change between Generate and Verify, through descriptors opened before the limit.
    QFile first(QFile::decodeName(paths[1]));
    // Neither index 1 nor 20 is among those removed below (i % 7 == 3). Removing one would leave
    // its descriptor on a file that no longer has a name, and writes to it would not reach the
    // listed path.
    QFile second(QFile::decodeName(paths[20]));
    QVERIFY(first.open(QIODevice::ReadWrite) && second.open(QIODevice::ReadWrite));
    const auto changeTwo = [&] {
        for (QFile *file : {&first, &second}) {
            // The second run finds the position behind the bytes written in the first, so without
            // this the change would land further into the file and the two runs would differ.
            file->seek(0);
            file->write("changed");
            // The files stay open, so the buffered bytes have to be pushed out here for Verify to
            // read them.
            file->flush();
        }
    };
    // Each run writes all files afresh, undoing the last run's changes, and does so before the
    // limit applies, since writing a file by its path takes a descriptor. changeFiles is called
    // under the limit and must not need a new one.
    const auto run = [&](const std::function<void()> &changeFiles,
                         std::optional<int> freeDescriptors) {
        CellStore cells;
        cells.SetRowCount(int(paths.size()) + 1);
        for (int i = 0; i < paths.size(); ++i) {
            if (i % 7 == 3)
                QFile::remove(QFile::decodeName(paths[i]));
            else
                writeFile(paths[i], contents[i]);
            cells.SetCells(StatusColumn, i + 1, "old");
            cells.SetCells(FileNameColumn, i + 1, paths[i]);
        }
        MarkedRows marked{cells, {}};
        {
            // The inner block ends the limit before the outcome is collected. With no number
            // given, the optional stays empty and the limit is not touched.
            std::optional<DescriptorLimit> limit;
            if (freeDescriptors) {
                limit.emplace(*freeDescriptors);
                // Gives up with no rows at all, which cannot equal a real outcome, so the test
                // fails and does not pass without the limit in force.
                if (!limit->isSet())
                    return Outcome{};
            }
            GenerateFingerprints(cells, engine);
            changeFiles();
            VerifyFingerprints(cells, std::ref(marked), engine);
        }
        Outcome outcome{gridRows(cells), {}, marked.atCalls};
        for (int row = 1; row < cells.RowCount(); ++row)
            outcome.tips << cells.StatusTip(row);
        return outcome;
    };

    const Outcome plenty = run(changeTwo, std::nullopt);
    // The missing files are i = 3, 10, 17 and 24, so the calls belong to rows 2, 4, 11, 18, 21 and
    // 25.
    QCOMPARE(plenty.errorRows.size(), 6); // four missing files and the two changed
    const Outcome few = run(changeTwo, free);
    QVERIFY2(few == plenty,
             describe(few) + "\nwhere plenty of descriptors gave " + describe(plenty));

    // With no descriptor free at all nothing can be read, and each row says why.
    const Outcome none = run([] {}, 0);
    // Has to come before the loop: if the limit could not be set, there are no rows or tips to
    // index.
    QCOMPARE(none.rows.size(), paths.size() + 1);
    const QString tooMany = QString::fromLocal8Bit(std::strerror(EMFILE));
    // Generate could read nothing either, so the Fingerprint cells are empty. Even the missing
    // files are expected to report EMFILE, because the shortage of descriptors hides whether they
    // exist.
    for (int i = 0; i < paths.size(); ++i) {
        QCOMPARE(none.rows[i + 1], (QByteArrayList{"NOK", {}, paths[i]}));
        QVERIFY2(none.tips[i].contains(tooMany), qPrintable(none.tips[i]));
    }
#endif
}

QTEST_GUILESS_MAIN(TestFingerprints)
#include "tst_fingerprints.moc"
