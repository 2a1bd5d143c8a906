#include "CellStore.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

using CellViews = std::array<QByteArrayView, CellStore::ColCount>;

// --- row blocks -------------------------------------------------------------------------------

char *putLength(char *out, size_t n)
{
    while (n >= 0x80) {
        *out++ = char((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *out++ = char(n);
    return out;
}

const char *getLength(const char *in, size_t &n)
{
    n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        n |= size_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return in;
    }
}

size_t lengthSize(size_t n)
{
    size_t bytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++bytes;
    return bytes;
}

CellViews unpack(const char *block)
{
    CellViews cells;
    if (!block)
        return cells;
    std::array<size_t, CellStore::ColCount> lengths;
    const char *p = block;
    for (size_t &length : lengths)
        p = getLength(p, length);
    for (int col = 0; col < CellStore::ColCount; ++col) {
        cells[col] = QByteArrayView(p, qsizetype(lengths[col]));
        p += lengths[col];
    }
    return cells;
}

std::unique_ptr<char[]> pack(const CellViews &cells)
{
    size_t total = 0;
    for (QByteArrayView cell : cells)
        total += lengthSize(size_t(cell.size())) + size_t(cell.size());
    if (total == CellStore::ColCount) // three zero lengths
        return {};
    auto block = std::make_unique_for_overwrite<char[]>(total);
    char *p = block.get();
    for (QByteArrayView cell : cells)
        p = putLength(p, size_t(cell.size()));
    for (QByteArrayView cell : cells) {
        if (!cell.isEmpty())
            std::memcpy(p, cell.data(), size_t(cell.size()));
        p += cell.size();
    }
    return block;
}

QString decoded(QByteArrayView cell)
{
    return QFile::decodeName(QByteArray::fromRawData(cell.data(), cell.size()));
}

// --- what a cell reads as ---------------------------------------------------------------------
//
// A column sorts as numbers, dates and times, or times only when every data cell of it reads as
// one; an empty cell reads as none of them, so a column with a blank cell sorts as text.

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArrayView trimmed(QByteArrayView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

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
        if (count < minDigits || (m_p != m_end && isDigit(*m_p)))
            return {};
        return value;
    }
    // "AM" or "PM" in any case: true for PM.
    std::optional<bool> meridiem()
    {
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
    const Scanner beforeMeridiem = s;
    s.skipBlanks();
    int h = *hour;
    if (const auto pm = s.meridiem()) {
        if (h < 1 || h > 12)
            return {};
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
    if (!year || !month || !day || !QDate::isValid(*year, *month, *day))
        return {};
    return QDate(*year, *month, *day).toJulianDay();
}

// yyyy-M-d, d.M.yyyy or M/d/yyyy; Julian day. iso tells which form it was.
std::optional<qint64> scanDate(Scanner &s, bool &iso)
{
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

// A date alone (midnight), or a date, blanks (or "T" after yyyy-MM-dd) and a time; in seconds.
std::optional<qint64> readDateTime(QByteArrayView cell)
{
    Scanner s(trimmed(cell));
    bool iso = false;
    const auto day = scanDate(s, iso);
    if (!day)
        return {};
    int seconds = 0;
    if (!s.atEnd()) {
        if (!(iso && (s.take('T') || s.take('t'))) && s.skipBlanks() == 0)
            return {};
        const auto time = scanTime(s);
        if (!time || !s.atEnd())
            return {};
        seconds = *time;
    }
    return *day * 86400 + seconds;
}

std::optional<int> readTime(QByteArrayView cell)
{
    Scanner s(trimmed(cell));
    const auto time = scanTime(s);
    if (!time || !s.atEnd())
        return {};
    return time;
}

// Whether a number too large or too small for a double is large: its first significant digit's
// decimal place plus the exponent.
bool overflows(const char *p, const char *end)
{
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
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        for (; p != end; ++p)
            exponent = std::min<qint64>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return place + exponent > 0;
}

// Blanks, a sign, digits with at most one decimal point, an exponent, blanks: nothing else
// (no hexadecimal, no "inf" or "nan", no thousands separators), and the same in every locale.
std::optional<double> readNumber(QByteArrayView cell)
{
    const QByteArrayView s = trimmed(cell);
    const char *p = s.data();
    const char *const end = p + s.size();
    if (p == end)
        return {};
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char *const unsignedStart = p;
    int digits = 0;
    for (; p != end && isDigit(*p); ++p)
        ++digits;
    if (p != end && *p == '.')
        for (++p; p != end && isDigit(*p); ++p)
            ++digits;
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
    if (error == std::errc::result_out_of_range)
        value = overflows(unsignedStart, end) ? HUGE_VAL : 0.0;
    else if (error != std::errc() || last != end)
        return {};
    if (value == 0)
        return 0.0; // -0 equals 0
    return negative ? -value : value;
}

// --- sort keys --------------------------------------------------------------------------------

// Doubles and signed integers mapped to unsigned integers of the same order.
quint64 orderedBits(double value)
{
    const auto bits = std::bit_cast<quint64>(value);
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

quint64 orderedBits(qint64 value)
{
    return quint64(value) ^ (quint64(1) << 63);
}

// A data row's sort key: a number, a date and time or a time mapped to an unsigned integer of the
// same order; or the first eight bytes of a text key as a big-endian number, with the key's
// length for the few ties that the rest of the text decides.
struct KeyedRow
{
    quint64 key;
    quint32 row;
    quint32 length;
};

// Stable LSD radix sort, a byte of the key at a time: linear in the rows, where the passes of a
// comparison sort over a million rows grow with log n and no longer fit in the cache. A byte that
// is the same in every key costs no pass. Descending takes the buckets from the top, which keeps
// equal keys in their order.
void radixSort(std::vector<KeyedRow> &rows, Qt::SortOrder order)
{
    const size_t n = rows.size();
    std::array<std::array<size_t, 256>, 8> counts{};
    for (const KeyedRow &r : rows)
        for (size_t b = 0; b < 8; ++b)
            ++counts[b][(r.key >> (8 * b)) & 0xff];
    std::vector<KeyedRow> scratch;
    for (size_t b = 0; b < 8; ++b) {
        const auto &count = counts[b];
        if (std::find(count.begin(), count.end(), n) != count.end())
            continue;
        scratch.resize(n);
        std::array<size_t, 256> next;
        size_t at = 0;
        for (size_t d = 0; d < 256; ++d) {
            const size_t digit = order == Qt::AscendingOrder ? d : 255 - d;
            next[digit] = at;
            at += count[digit];
        }
        for (const KeyedRow &r : rows)
            scratch[next[(r.key >> (8 * b)) & 0xff]++] = r;
        rows.swap(scratch);
    }
}

// Text compares case-folded, code point by code point: the displayed text is folded and held as
// UTF-8, whose byte order is code point order. ASCII cells, the usual case, fold without being
// decoded. Returns whether the cell was ASCII.
bool appendFolded(std::string &out, QByteArrayView cell)
{
    constexpr quint64 highBits = 0x8080808080808080;
    constexpr quint64 ones = 0x0101010101010101;
    const char *p = cell.data();
    const char *const end = p + cell.size();
    const size_t at = out.size();
    out.resize(at + size_t(cell.size()));
    char *to = out.data() + at;
    // Eight bytes at a time: a byte of ASCII plus 0x3f reaches the high bit from 'A' on, plus 0x25
    // from 'Z' + 1 on; where just the first does, the byte is a capital letter.
    for (; end - p >= 8; p += 8, to += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & highBits)
            break;
        const quint64 capitals = ((word + ones * 0x3f) ^ (word + ones * 0x25)) & highBits;
        word |= capitals >> 2;
        std::memcpy(to, &word, 8);
    }
    for (; p != end; ++p, ++to) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80)
            break;
        *to = char(unsigned(c - 'A') < 26 ? c + ('a' - 'A') : c);
    }
    if (p == end)
        return true;
    out.resize(at);
    const QByteArray folded = decoded(cell).toCaseFolded().toUtf8();
    out.append(folded.constData(), size_t(folded.size()));
    return false;
}

// Swapping the operands, not reversing the result, keeps equal rows in order when descending.
template <typename Less>
void stableSort(std::vector<KeyedRow>::iterator first, std::vector<KeyedRow>::iterator last,
                Qt::SortOrder order, Less less)
{
    const auto inOrder = [&](const KeyedRow &a, const KeyedRow &b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    };
    if (last - first > 16) {
        std::stable_sort(first, last, inOrder);
        return;
    }
    // Most runs are a few rows, too few for stable_sort's buffer.
    for (auto i = first + 1; i < last; ++i) {
        const KeyedRow moving = *i;
        auto j = i;
        for (; j > first && inOrder(moving, *(j - 1)); --j)
            *j = *(j - 1);
        *j = moving;
    }
}

std::vector<quint32> rowsOf(const std::vector<KeyedRow> &keyed)
{
    std::vector<quint32> rows(keyed.size());
    std::transform(keyed.begin(), keyed.end(), rows.begin(),
                   [](const KeyedRow &k) { return k.row; });
    return rows;
}

} // namespace

CellStore::CellStore(QObject *parent) : QAbstractTableModel(parent), m_rows(2) {}

bool CellStore::contains(int col, int row) const
{
    return col >= 0 && col < ColCount && row >= 0 && row < RowCount();
}

QByteArrayView CellStore::cell(int col, int row) const
{
    return unpack(m_rows[size_t(row)].get())[col];
}

QByteArray CellStore::Cells(int col, int row) const
{
    if (!contains(col, row))
        return {};
    return cell(col, row).toByteArray();
}

void CellStore::SetCells(int col, int row, const QByteArray &text)
{
    if (!contains(col, row))
        return;
    CellViews cells = unpack(m_rows[size_t(row)].get());
    cells[col] = text;
    m_rows[size_t(row)] = pack(cells); // built before the old block goes
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex changed = index(row - 1, col);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }
}

int CellStore::RowCount() const
{
    return int(m_rows.size());
}

void CellStore::SetRowCount(int rows)
{
    rows = std::max(rows, 1);
    const int old = RowCount();
    if (rows > old) {
        // Grows geometrically, so that a list loaded one row at a time costs linear time; and
        // before the model announces anything, since it may throw.
        if (size_t(rows) > m_rows.capacity())
            m_rows.reserve(std::max(size_t(rows), 2 * m_rows.capacity()));
        beginInsertRows({}, old - 1, rows - 2);
        m_rows.resize(size_t(rows));
        endInsertRows();
    } else if (rows < old) {
        beginRemoveRows({}, rows - 1, old - 2);
        m_rows.resize(size_t(rows));
        endRemoveRows();
        if (m_rows.capacity() / 2 > m_rows.size())
            m_rows.shrink_to_fit();
    }
}

void CellStore::Clear()
{
    for (Row &row : m_rows)
        row.reset();
    emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
    if (RowCount() > 1)
        emit dataChanged(index(0, 0), index(RowCount() - 2, ColCount - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

// The data rows (counted from 0) in their sorted order.
std::vector<quint32> CellStore::sortedOrder(int col, Qt::SortOrder order) const
{
    const size_t count = m_rows.size() - 1;

    // The one pass over the rows themselves: they lie all over the heap, and at a million rows
    // nearly every one is a cache miss, so the pass asks for the rows a little ahead of the one
    // it reads. Every later pass reads the keys, which lie in order in one buffer.
    constexpr size_t Ahead = 16;
    std::string keys;
    // Sized from a sample of the column, so that a million keys are not copied as it grows.
    const size_t step = std::max<size_t>(1, count / 64);
    size_t sampled = 0;
    size_t sampledBytes = 0;
    for (size_t i = 0; i < count; i += step, ++sampled)
        sampledBytes += size_t(cell(col, int(i + 1)).size());
    keys.reserve(sampledBytes * count / sampled + count / 16 + 64);
    std::vector<size_t> starts(count + 1);
    bool ascii = true;
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count) {
            const char *ahead = m_rows[i + 1 + Ahead].get();
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        starts[i] = keys.size();
        ascii = appendFolded(keys, cell(col, int(i + 1))) && ascii;
    }
    starts[count] = keys.size();
    const auto key = [&](size_t i) {
        return QByteArrayView(keys.data() + starts[i], qsizetype(starts[i + 1] - starts[i]));
    };

    // Numbers, dates and times are ASCII, and their readers take either case, so they can read
    // the folded keys.
    if (ascii) {
        std::vector<KeyedRow> keyed;
        const auto keyAll = [&](auto read) {
            keyed.clear();
            keyed.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                const auto value = read(key(i));
                if (!value)
                    return false;
                keyed.push_back({orderedBits(*value), quint32(i), 0});
            }
            return true;
        };
        const auto readDateTimeKey = [](QByteArrayView c) { return readDateTime(c); };
        const auto readTimeKey = [](QByteArrayView c) -> std::optional<qint64> {
            if (const auto t = readTime(c))
                return *t;
            return {};
        };
        if (keyAll(readNumber) || keyAll(readDateTimeKey) || keyAll(readTimeKey)) {
            radixSort(keyed, order);
            return rowsOf(keyed);
        }
    }

    // A prefix that every key shares (a common folder, say) decides nothing; skip it so that the
    // eight-byte heads differ.
    size_t common = starts[1] - starts[0];
    for (size_t i = 1; i < count && common > 0; ++i) {
        const size_t length = std::min(common, starts[i + 1] - starts[i]);
        common =
            size_t(std::mismatch(keys.data(), keys.data() + length, keys.data() + starts[i]).first -
                   keys.data());
    }

    std::vector<KeyedRow> texts(count);
    for (size_t i = 0; i < count; ++i) {
        const char *rest = keys.data() + starts[i] + common;
        const auto length = quint32(starts[i + 1] - starts[i] - common);
        std::array<unsigned char, 8> head{};
        std::memcpy(head.data(), rest, std::min<size_t>(length, head.size()));
        quint64 value = 0;
        for (unsigned char byte : head)
            value = value << 8 | byte;
        texts[i] = {value, quint32(i), length};
    }
    radixSort(texts, order);

    // Equal heads: the first min(8, length) bytes are equal, and so are the zeros that pad a short
    // head. The rest of the text and then the length decide.
    const char *const base = keys.data() + common;
    const auto tailLess = [base, &starts](const KeyedRow &a, const KeyedRow &b) {
        if (a.length > 8 && b.length > 8) {
            const int c = std::memcmp(base + starts[a.row] + 8, base + starts[b.row] + 8,
                                      std::min(a.length, b.length) - 8);
            if (c != 0)
                return c < 0;
        }
        return a.length < b.length;
    };
    for (auto first = texts.begin(); first != texts.end();) {
        bool equal = first->length <= 8; // the head is the whole key
        auto last = first + 1;
        for (; last != texts.end() && last->key == first->key; ++last)
            equal = equal && last->length == first->length;
        if (!equal)
            stableSort(first, last, order, tailLess);
        first = last;
    }
    return rowsOf(texts);
}

void CellStore::SortRows(int col, Qt::SortOrder order)
{
    if (col < 0 || col >= ColCount || RowCount() < 3)
        return;

    // Everything that may fail runs before the layout change begins, so a failure leaves the
    // rows as they were.
    const std::vector<quint32> sorted = sortedOrder(col, order);
    std::vector<int> newRow(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        newRow[sorted[i]] = int(i);
    std::vector<Row> rows;
    rows.reserve(m_rows.size());

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    rows.push_back(std::move(m_rows[0]));
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + 16 < sorted.size())
            __builtin_prefetch(&m_rows[sorted[i + 16] + 1]);
        rows.push_back(std::move(m_rows[sorted[i] + 1]));
    }
    m_rows.swap(rows);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(index.isValid() ? this->index(newRow[size_t(index.row())], index.column())
                                  : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CellStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount() - 1;
}

int CellStore::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant CellStore::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return decoded(cell(index.column(), index.row() + 1));
}

bool CellStore::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row() + 1;
    const QString text = value.toString();
    // An editor hands back the text it was given whenever the current cell moves; bytes that do
    // not decode cleanly stay as they are unless the text really changed.
    if (text == decoded(cell(index.column(), row)))
        return true;
    SetCells(index.column(), row, QFile::encodeName(text));
    return true;
}

Qt::ItemFlags CellStore::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QVariant CellStore::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole || section < 0 || section >= ColCount)
        return {};
    return decoded(cell(section, 0));
}
