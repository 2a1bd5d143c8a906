#include "grid/RowSort.h"

#include "grid/CellKinds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>

namespace {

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
    const QByteArray folded = decodedCell(cell).toCaseFolded().toUtf8();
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

// The column's cells case-folded, one after another in one buffer: key(i) is row i's.
struct FoldedKeys
{
    std::string bytes;
    std::vector<size_t> starts; // row i's key is [starts[i], starts[i + 1])
    bool ascii = true;          // every cell was ASCII

    size_t count() const { return starts.size() - 1; }
    size_t length(size_t i) const { return starts[i + 1] - starts[i]; }
    QByteArrayView key(size_t i) const
    {
        return QByteArrayView(bytes.data() + starts[i], qsizetype(length(i)));
    }
};

// The one pass over the rows themselves: they lie all over the heap, and at a million rows
// nearly every one is a cache miss, so the pass asks for the rows a little ahead of the one it
// reads. Every later pass reads the keys, which lie in order in one buffer.
FoldedKeys foldedKeys(const SortColumn &column)
{
    constexpr size_t Ahead = 16;
    const size_t count = column.size();
    FoldedKeys keys;
    // Sized from a sample of the column, so that a million keys are not copied as it grows.
    const size_t step = std::max<size_t>(1, count / 64);
    size_t sampled = 0;
    size_t sampledBytes = 0;
    for (size_t i = 0; i < count; i += step, ++sampled)
        sampledBytes += size_t(column.cell(i).size());
    keys.bytes.reserve(sampledBytes * count / sampled + count / 16 + 64);
    keys.starts.resize(count + 1);
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count)
            column.prefetch(i + Ahead);
        keys.starts[i] = keys.bytes.size();
        keys.ascii = appendFolded(keys.bytes, column.cell(i)) && keys.ascii;
    }
    keys.starts[count] = keys.bytes.size();
    return keys;
}

// Every key read as a number, else every one as a date and time, else every one as a time, each
// mapped to an integer of the same order; nothing when no kind reads every key. Numbers, dates and
// times are ASCII, and their readers take either case, so they can read the folded keys.
std::optional<std::vector<KeyedRow>> valueKeys(const FoldedKeys &keys)
{
    if (!keys.ascii)
        return std::nullopt;
    const size_t count = keys.count();
    std::vector<KeyedRow> keyed;
    const auto keyAll = [&](auto read) {
        keyed.clear();
        keyed.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const auto value = read(keys.key(i));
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
    if (keyAll(readNumber) || keyAll(readDateTimeKey) || keyAll(readTimeKey))
        return keyed;
    return std::nullopt;
}

// The length of the prefix that every key shares (a common folder, say): it decides nothing.
size_t commonPrefix(const FoldedKeys &keys)
{
    size_t common = keys.length(0);
    for (size_t i = 1; i < keys.count() && common > 0; ++i) {
        const size_t length = std::min(common, keys.length(i));
        const char *const first = keys.bytes.data();
        common = size_t(std::mismatch(first, first + length, first + keys.starts[i]).first - first);
    }
    return common;
}

// Each text key past the common prefix: its first eight bytes as a big-endian number, so that
// the radix sort orders the heads, and its length.
std::vector<KeyedRow> headKeys(const FoldedKeys &keys, size_t common)
{
    std::vector<KeyedRow> texts(keys.count());
    for (size_t i = 0; i < texts.size(); ++i) {
        const char *rest = keys.bytes.data() + keys.starts[i] + common;
        const auto length = quint32(keys.length(i) - common);
        std::array<unsigned char, 8> head{};
        std::memcpy(head.data(), rest, std::min<size_t>(length, head.size()));
        quint64 value = 0;
        for (unsigned char byte : head)
            value = value << 8 | byte;
        texts[i] = {value, quint32(i), length};
    }
    return texts;
}

// Rows sorted by their heads, each run of equal heads put in order by the rest of the text and
// then the length. Equal heads: the first min(8, length) bytes are equal, and so are the zeros
// that pad a short head.
void sortEqualHeads(std::vector<KeyedRow> &texts, const FoldedKeys &keys, size_t common,
                    Qt::SortOrder order)
{
    const char *const base = keys.bytes.data() + common;
    const std::vector<size_t> &starts = keys.starts;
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
}

std::vector<quint32> rowsOf(const std::vector<KeyedRow> &keyed)
{
    std::vector<quint32> rows(keyed.size());
    std::transform(keyed.begin(), keyed.end(), rows.begin(),
                   [](const KeyedRow &k) { return k.row; });
    return rows;
}

} // namespace

std::vector<quint32> sortedOrder(const SortColumn &column, Qt::SortOrder order)
{
    if (column.size() < 2) { // nothing to sort, and no sample to size the keys from
        std::vector<quint32> rows(column.size());
        std::iota(rows.begin(), rows.end(), 0u);
        return rows;
    }
    const FoldedKeys keys = foldedKeys(column);
    if (std::optional<std::vector<KeyedRow>> values = valueKeys(keys)) {
        radixSort(*values, order);
        return rowsOf(*values);
    }
    const size_t common = commonPrefix(keys);
    std::vector<KeyedRow> texts = headKeys(keys, common);
    radixSort(texts, order);
    sortEqualHeads(texts, keys, common, order);
    return rowsOf(texts);
}
