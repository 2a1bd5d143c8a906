#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// The cells of the column that rows are sorted by, as the sort reads them.
class SortColumn
{
public:
    virtual ~SortColumn() = default;
    virtual size_t size() const = 0;
    virtual QByteArrayView cell(size_t i) const = 0;
    // A hint that cell(i) will be read soon.
    virtual void prefetch(size_t i) const = 0;
};

// The rows (counted from 0) in their sorted order. Equal rows keep their order in both
// directions. Cells compare as text without regard to case, unless every cell reads as a number,
// or every one as a date and time, or every one as a time.
std::vector<quint32> sortedOrder(const SortColumn &column, Qt::SortOrder order);
