/*
 * Reads a cell's bytes as a date with or without a time, as a time alone or as a number, and gives
 * an empty optional when the cell is not wholly of the kind asked for. The readers trim the blanks
 * first and then insist on reaching the end, so text left over refuses the cell. Dates and times
 * pass through one Scanner that scanDate() and scanTime() move forward in turn; readNumber()
 * checks the spelling itself before std::from_chars converts it.
 */
#include "grid/CellKinds.h"

#include "files/ByteText.h"
#include "platform/PathText.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Unlike std::isdigit, this may be given a negative char, as a byte above 0x7F can be.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A position in the cell's bytes, which it does not own. It is two pointers, so a copy serves as a
// bookmark to go back to.
class Scanner
{
public:
    explicit Scanner(QByteArrayView s) : m_p(s.data()), m_end(s.data() + s.size()) {}

    bool atEnd() const { return m_p == m_end; }
    bool take(char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    int skipBlanks()
    {
        int count = 0;
        for (; m_p != m_end && isBlank(*m_p); ++m_p)
            ++count;
        return count;
    }
    // From minDigits to maxDigits decimal digits, and no more.
    std::optional<int> number(int minDigits, int maxDigits)
    {
        int value = 0;
        int count = 0;
        for (; count < maxDigits && m_p != m_end && isDigit(*m_p); ++count, ++m_p)
            value = value * 10 + (*m_p - '0');
        // A further digit refuses the number instead of splitting it: "123" read with at most 2
        // digits fails. The digits already passed are not given back.
        if (count < minDigits || (m_p != m_end && isDigit(*m_p)))
            return {};
        return value;
    }
    // "AM" or "PM" in any case: true for PM.
    std::optional<bool> meridiem()
    {
        // Both letters are checked before m_p moves, so a failure leaves the scanner where it was.
        if (m_end - m_p < 2 || (m_p[1] != 'M' && m_p[1] != 'm'))
            return {};
        const char c = m_p[0];
        if (c != 'A' && c != 'a' && c != 'P' && c != 'p')
            return {};
        m_p += 2;
        return c == 'P' || c == 'p';
    }

private:
    const char *m_p;
    const char *m_end;
};

// H:mm or H:mm:ss, 24-hour, or 12-hour followed by AM or PM; seconds since midnight.
std::optional<int> scanTime(Scanner &s)
{
    const auto hour = s.number(1, 2);
    if (!hour || !s.take(':'))
        return {};
    const auto minute = s.number(2, 2);
    if (!minute || *minute > 59)
        return {};
    int second = 0;
    if (s.take(':')) {
        const auto value = s.number(2, 2);
        if (!value || *value > 59)
            return {};
        second = *value;
    }
    // The hour's range depends on whether AM or PM follows, so it is checked only after looking
    // ahead. If neither does, the blanks skipped on the way are given back.
    const Scanner beforeMeridiem = s;
    s.skipBlanks();
    int h = *hour;
    if (const auto pm = s.meridiem()) {
        if (h < 1 || h > 12)
            return {};
        // 12 counts as 0 before the half day is added: 12:30 AM is 0:30, or 1800 seconds, and
        // 12:30 PM stays 12:30, or 45000.
        h = h % 12 + (*pm ? 12 : 0);
    } else {
        s = beforeMeridiem;
        if (h > 23)
            return {};
    }
    return h * 3600 + *minute * 60 + second;
}

std::optional<qint64> julianDay(std::optional<int> year, std::optional<int> month,
                                std::optional<int> day)
{
    // Takes the parts as optionals so that scanDate() can pass on a failed one unchecked. Days the
    // calendar lacks, such as 30 February, are refused here too.
    if (!year || !month || !day || !QDate::isValid(*year, *month, *day))
        return {};
    return QDate(*year, *month, *day).toJulianDay();
}

// yyyy-M-d, d.M.yyyy or M/d/yyyy; Julian day. iso tells which form it was.
std::optional<qint64> scanDate(Scanner &s, bool &iso)
{
    // number() moves even when it fails: "12.3.2024" loses its "12" to the try for a four-digit
    // year. So each further form starts again from this bookmark.
    const Scanner start = s;
    if (const auto year = s.number(4, 4); year && s.take('-')) {
        const auto month = s.number(1, 2);
        if (!s.take('-'))
            return {};
        iso = true;
        return julianDay(year, month, s.number(1, 2));
    }
    s = start;
    iso = false;
    if (const auto day = s.number(1, 2); day && s.take('.')) {
        // Read in a statement of its own, because C++ does not fix the order in which a call's
        // arguments are evaluated.
        const auto month = s.number(1, 2);
        if (!s.take('.'))
            return {};
        return julianDay(s.number(4, 4), month, day);
    }
    s = start;
    if (const auto month = s.number(1, 2); month && s.take('/')) {
        const auto day = s.number(1, 2);
        if (!s.take('/'))
            return {};
        return julianDay(s.number(4, 4), month, day);
    }
    return {};
}

// Whether a number too large or too small for a double is large: its first significant digit's
// decimal place plus the exponent.
bool overflows(const char *p, const char *end)
{
    // For "0.001e400" the two zeros after the point make place -2, and -2 + 400 > 0 means large;
    // "123e-400" gives 3 - 400, so small. The sign is enough only because the caller already knows
    // that the number is out of range.
    qint64 place = 0;
    bool seenPoint = false;
    bool significant = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!significant && *p == '0') {
            if (seenPoint)
                --place;
        } else if (!seenPoint) {
            significant = true;
            ++place;
        } else {
            significant = true;
        }
    }
    qint64 exponent = 0;
    if (p != end) {
        ++p;
        // readNumber() has made sure that a digit follows the "e" and its sign, so *p is within
        // the text.
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        // The cap keeps an exponent of any length from overflowing.
        for (; p != end; ++p)
            exponent = std::min<qint64>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return place + exponent > 0;
}

} // namespace

QString decodedCell(QByteArrayView cell)
{
    // fromRawData copies nothing, so the cell's bytes must stay alive during the call.
    return textOfPath(QByteArray::fromRawData(cell.data(), cell.size()));
}

// A date alone (midnight), or a date, blanks (or "T" after yyyy-MM-dd) and a time; in seconds.
std::optional<qint64> readDateTime(QByteArrayView cell)
{
    Scanner s(trimmedBlanks(cell));
    bool iso = false;
    const auto day = scanDate(s, iso);
    if (!day)
        return {};
    int seconds = 0;
    if (!s.atEnd()) {
        // Something must separate date and time: a "T", taken only after the iso form, or at least
        // one blank.
        if (!(iso && (s.take('T') || s.take('t'))) && s.skipBlanks() == 0)
            return {};
        const auto time = scanTime(s);
        if (!time || !s.atEnd())
            return {};
        seconds = *time;
    }
    // Counted from Julian day 0, not from 1970: 1970-01-01 is day 2440588, so its midnight is
    // 210866803200.
    return *day * 86400 + seconds;
}

std::optional<int> readTime(QByteArrayView cell)
{
    Scanner s(trimmedBlanks(cell));
    const auto time = scanTime(s);
    if (!time || !s.atEnd())
        return {};
    return time;
}

// Blanks, a sign, digits with at most one decimal point, an exponent, blanks: nothing else
// (no hexadecimal, no "inf" or "nan", no thousands separators), and the same in every locale.
std::optional<double> readNumber(QByteArrayView cell)
{
    const QByteArrayView s = trimmedBlanks(cell);
    const char *p = s.data();
    const char *const end = p + s.size();
    // Must come before *p is read: a blank cell has no first byte.
    if (p == end)
        return {};
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    // std::from_chars takes no leading "+", so it starts after the sign, which is put back at the
    // end.
    const char *const unsignedStart = p;
    int digits = 0;
    for (; p != end && isDigit(*p); ++p)
        ++digits;
    if (p != end && *p == '.')
        for (++p; p != end && isDigit(*p); ++p)
            ++digits;
    // Digits on either side of the point will do: "5." and ".5" pass, "." alone does not.
    if (digits == 0)
        return {};
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return {};
        while (p != end && isDigit(*p))
            ++p;
    }
    if (p != end)
        return {};

    double value = 0;
    const auto [last, error] = std::from_chars(unsignedStart, end, value);
    // std::from_chars leaves value untouched here and does not tell too large from too small, so
    // overflows() decides: "1e999" becomes infinity, "1e-999" 0.
    if (error == std::errc::result_out_of_range)
        value = overflows(unsignedStart, end) ? HUGE_VAL : 0.0;
    else if (error != std::errc() || last != end)
        return {};
    if (value == 0)
        return 0.0; // -0 equals 0
    return negative ? -value : value;
}
