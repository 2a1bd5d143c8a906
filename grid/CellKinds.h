#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// What a cell reads as. A column sorts as numbers, dates and times, or times only when every data
// cell of it reads as one; an empty cell reads as none of them, so a column with a blank cell
// sorts as text. Blanks (spaces, tabs) around a cell are ignored.

// The text a cell shows: its bytes decoded as file names are.
QString decodedCell(QByteArrayView cell);

// Blanks, a sign, digits with at most one decimal point, an exponent, blanks: nothing else (no
// hexadecimal, no "inf" or "nan", no thousands separators), and the same in every locale. A
// number too large for a double reads as infinity, one too small as 0.
std::optional<double> readNumber(QByteArrayView cell);

// A date alone (midnight), or a date, blanks (or "T" after yyyy-M-d) and a time, in seconds from
// the start of the Julian day count. Dates are yyyy-M-d, d.M.yyyy or M/d/yyyy; times H:mm or
// H:mm:ss, 24-hour, or 12-hour followed by AM or PM.
std::optional<qint64> readDateTime(QByteArrayView cell);

// A time alone, in seconds since midnight.
std::optional<int> readTime(QByteArrayView cell);
