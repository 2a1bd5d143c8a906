#pragma once

#include <algorithm>

// The median of a benchmark's times or ratios: the middle value, or the mean of the two middle
// values of an even count. Values is a std::vector or QList of double, taken by copy.
template <typename Values> double median(Values values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
