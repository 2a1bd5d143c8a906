/*
 * Feeds single cell texts to readNumber(), readDateTime() and readTime() and compares what they
 * return. Each _data slot lists texts with the expected value, and the slot after it runs once per
 * row. All three readers answer with an optional, where an empty one means that the text is not of
 * that kind. The refused texts matter as much as the accepted ones, since they fix where each
 * format ends.
 */
#include "grid/CellKinds.h"

#include <QDate>
#include <QTest>

#include <cmath>
#include <optional>

// What single cells read as: the rules behind a column sorting as numbers, dates or times.
class TestCellKinds : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void datesAndTimes_data();
    void datesAndTimes();
    void timesAlone_data();
    void timesAlone();
};

namespace {

constexpr qint64 Day = 86400;

// Gives seconds counted from Julian day 0, the scale readDateTime() is held to. 5 March 2024 is
// Julian day 2460375, so its midnight is 2460375 * 86400 = 212576400000, far beyond 32 bits.
qint64 at(int year, int month, int day, int seconds = 0)
{
    return QDate(year, month, day).toJulianDay() * Day + seconds;
}

} // namespace

void TestCellKinds::numbers_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::addRow("integer") << QByteArray("42") << true << 42.0;
    QTest::addRow("blanks around, sign") << QByteArray(" \t-7.5 ") << true << -7.5;
    QTest::addRow("plus sign, exponent") << QByteArray("+2.5E3") << true << 2500.0;
    QTest::addRow("point first") << QByteArray(".5") << true << 0.5;
    QTest::addRow("point last") << QByteArray("5.") << true << 5.0;
    QTest::addRow("minus zero is zero") << QByteArray("-0") << true << 0.0;
    // A double ends near 1.8e308. A number beyond that still counts as one and reads as infinity
    // with its sign, while one too close to zero reads as 0.
    QTest::addRow("too large is infinite") << QByteArray("1e400") << true << HUGE_VAL;
    QTest::addRow("too small is zero") << QByteArray("1e-400") << true << 0.0;
    QTest::addRow("negative too large") << QByteArray("-1e400") << true << -HUGE_VAL;
    QTest::addRow("empty") << QByteArray() << false << 0.0;
    QTest::addRow("blanks only") << QByteArray("  ") << false << 0.0;
    QTest::addRow("sign alone") << QByteArray("-") << false << 0.0;
    QTest::addRow("point alone") << QByteArray(".") << false << 0.0;
    QTest::addRow("exponent without digits") << QByteArray("1e") << false << 0.0;
    // The C function strtod() would accept this and the next two texts, so readNumber() has to be
    // stricter than that.
    QTest::addRow("hexadecimal") << QByteArray("0x1A") << false << 0.0;
    QTest::addRow("inf") << QByteArray("inf") << false << 0.0;
    QTest::addRow("nan") << QByteArray("nan") << false << 0.0;
    QTest::addRow("decimal comma") << QByteArray("1,5") << false << 0.0;
    QTest::addRow("two points") << QByteArray("1.2.3") << false << 0.0;
    QTest::addRow("blank inside") << QByteArray("1 2") << false << 0.0;
    // Blanks and tabs around a number are allowed, as in the second row, but a line break is not.
    QTest::addRow("line break after") << QByteArray("12\n") << false << 0.0;
}

void TestCellKinds::numbers()
{
    QFETCH(QByteArray, cell);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> read = readNumber(cell);
    QCOMPARE(read.has_value(), isNumber);
    // For a refused text the value column is only a filler and is not compared.
    if (isNumber) {
        QCOMPARE(*read, value);
        // -0.0 compares equal to 0.0, so the comparison above cannot tell them apart; the sign bit
        // may be set only for values below zero.
        QVERIFY(!std::signbit(*read) || value < 0);
    }
}

void TestCellKinds::datesAndTimes_data()
{
    QTest::addColumn<QByteArray>("cell");
    // The column's type has to match the rows exactly: at() returns qint64, so
    // std::optional(at(...)) fits, and std::optional<qint64>() stands for a refused text.
    QTest::addColumn<std::optional<qint64>>("seconds");
    QTest::addRow("ISO date") << QByteArray("2024-02-29") << std::optional(at(2024, 2, 29));
    QTest::addRow("ISO date, one-digit parts")
        << QByteArray("2024-3-5") << std::optional(at(2024, 3, 5));
    // Dots put the day first and slashes the month, so 5.3.2024 and 3/5/2024 are both 5 March.
    QTest::addRow("dotted date") << QByteArray("5.3.2024") << std::optional(at(2024, 3, 5));
    QTest::addRow("slashed date is month first")
        << QByteArray("3/5/2024") << std::optional(at(2024, 3, 5));
    // 13:04:05 is 13 hours plus 4 * 60 + 5 = 245 seconds.
    QTest::addRow("ISO date, T and time")
        << QByteArray("2024-03-05T13:04:05") << std::optional(at(2024, 3, 5, 13 * 3600 + 245));
    QTest::addRow("date, blank and 12-hour time")
        << QByteArray(" 3/5/2024 1:04 pm ") << std::optional(at(2024, 3, 5, 13 * 3600 + 240));
    // Hour 12 with AM counts as hour 0, so nothing is added to the date's midnight.
    QTest::addRow("12 AM is midnight")
        << QByteArray("5.3.2024 12:00 AM") << std::optional(at(2024, 3, 5));
    QTest::addRow("no leap day") << QByteArray("2023-02-29") << std::optional<qint64>();
    QTest::addRow("T only after ISO") << QByteArray("5.3.2024T10:00") << std::optional<qint64>();
    QTest::addRow("two-digit year") << QByteArray("5.3.24") << std::optional<qint64>();
    QTest::addRow("minute 60") << QByteArray("2024-03-05 10:60") << std::optional<qint64>();
    QTest::addRow("hour 24") << QByteArray("2024-03-05 24:00") << std::optional<qint64>();
    // With AM or PM the hour runs from 1 to 12, so 13 is refused although it is a valid 24-hour
    // value.
    QTest::addRow("13 PM") << QByteArray("2024-03-05 13:00 PM") << std::optional<qint64>();
    QTest::addRow("text after") << QByteArray("2024-03-05 x") << std::optional<qint64>();
    QTest::addRow("time alone is no date") << QByteArray("10:00") << std::optional<qint64>();
}

void TestCellKinds::datesAndTimes()
{
    QFETCH(QByteArray, cell);
    QFETCH(std::optional<qint64>, seconds);
    QCOMPARE(readDateTime(cell), seconds);
}

void TestCellKinds::timesAlone_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<std::optional<int>>("seconds");
    // A time alone counts from midnight: 9:05 is 32400 + 300 = 32700 seconds.
    QTest::addRow("H:mm") << QByteArray("9:05") << std::optional(9 * 3600 + 300);
    QTest::addRow("HH:mm:ss") << QByteArray("23:59:59") << std::optional(86399);
    // Hour 12 with PM stays 12 instead of becoming 24, which gives 43200 + 1800 = 45000.
    QTest::addRow("12-hour with blank")
        << QByteArray("12:30 PM") << std::optional(12 * 3600 + 1800);
    QTest::addRow("12-hour without blank") << QByteArray("1:00am") << std::optional(3600);
    // The hour may have one digit, but the minutes need two.
    QTest::addRow("one-digit minutes") << QByteArray("9:5") << std::optional<int>();
    QTest::addRow("three-digit hour") << QByteArray("100:00") << std::optional<int>();
    QTest::addRow("hour 0 with AM") << QByteArray("0:30 AM") << std::optional<int>();
    QTest::addRow("date is no time") << QByteArray("2024-03-05") << std::optional<int>();
}

void TestCellKinds::timesAlone()
{
    QFETCH(QByteArray, cell);
    QFETCH(std::optional<int>, seconds);
    QCOMPARE(readTime(cell), seconds);
}

// The readers work on bytes alone, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestCellKinds)
#include "tst_cellkinds.moc"
