/*
 * Packs the three cells of a row into one heap block and reads them back as views into it. pack
 * measures, allocates and fills a block; unpack walks the lengths and then the cells, and cell and
 * setCell go through it. A row of empty cells is a null pointer, which code that reads m_rows has
 * to expect. The views end with their block.
 */
#include "rows/ListRows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using CellViews = std::array<QByteArrayView, ListRows::ColumnCount>;

// Seven bits go into a byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02.
char *putLength(char *out, size_t n)
{
    while (n >= 0x80) {
        *out++ = char((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *out++ = char(n);
    return out;
}

// Relies on a length that putLength wrote: only a byte without the top bit ends the loop.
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
    std::array<size_t, ListRows::ColumnCount> lengths;
    const char *p = block;
    for (size_t &length : lengths)
        p = getLength(p, length);
    for (int col = 0; col < ListRows::ColumnCount; ++col) {
        cells[col] = QByteArrayView(p, qsizetype(lengths[col]));
        p += lengths[col];
    }
    return cells;
}

ListRows::Row pack(const CellViews &cells)
{
    size_t total = 0;
    for (QByteArrayView cell : cells)
        total += lengthSize(size_t(cell.size())) + size_t(cell.size());
    // An empty cell still takes one length byte, so a total of 3 means no text at all.
    if (total == ListRows::ColumnCount) // three zero lengths
        return {};
    auto block = std::make_unique_for_overwrite<char[]>(total);
    char *p = block.get();
    for (QByteArrayView cell : cells)
        p = putLength(p, size_t(cell.size()));
    for (QByteArrayView cell : cells) {
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (!cell.isEmpty())
            std::memcpy(p, cell.data(), size_t(cell.size()));
        p += cell.size();
    }
    return block;
}

// The bytes of a row's block: its three lengths and the cells.
size_t blockSize(const char *block)
{
    const char *p = block;
    size_t cells = 0;
    for (int col = 0; col < ListRows::ColumnCount; ++col) {
        size_t length = 0;
        p = getLength(p, length);
        cells += length;
    }
    return size_t(p - block) + cells;
}

} // namespace

ListRows::ListRows(const ListRows &other)
{
    m_rows.reserve(other.m_rows.size());
    for (const Row &row : other.m_rows) {
        if (!row) {
            m_rows.emplace_back();
            continue;
        }
        // The block does not record its size, so it is worked out from the lengths; the bytes are
        // then copied without repacking.
        const size_t size = blockSize(row.get());
        Row copy = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(copy.get(), row.get(), size);
        m_rows.push_back(std::move(copy));
    }
}

ListRows &ListRows::operator=(const ListRows &other)
{
    // The copy is complete before the move replaces the old rows, so a failed allocation leaves
    // them intact.
    if (this != &other)
        *this = ListRows(other);
    return *this;
}

QByteArrayView ListRows::cell(qsizetype row, int col) const
{
    if (row < 0 || row >= size() || col < 0 || col >= ColumnCount)
        return {};
    return unpack(m_rows[size_t(row)].get())[col];
}

void ListRows::setCell(qsizetype row, int col, QByteArrayView text)
{
    if (row < 0 || row >= size() || col < 0 || col >= ColumnCount)
        return;
    // The other two cells are views into the old block, and text may be one too.
    CellViews cells = unpack(m_rows[size_t(row)].get());
    cells[col] = text;
    m_rows[size_t(row)] = pack(cells); // built before the old block goes
}

void ListRows::append(QByteArrayView status, QByteArrayView fingerprint, QByteArrayView fileName)
{
    m_rows.push_back(pack({status, fingerprint, fileName}));
}

void ListRows::resize(qsizetype rows)
{
    m_rows.resize(size_t(std::max<qsizetype>(rows, 0)));
}
