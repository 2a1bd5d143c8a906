/*
 * Takes the rightmost of three separators: "C:a\b" gives 4, "C:a" 2.
 */
#include "platform/Paths.h"

#include <algorithm>

qsizetype nameStart(QByteArrayView path)
{
    qsizetype end = -1;
    for (const char separator : {'\\', '/', ':'})
        end = std::max(end, path.lastIndexOf(separator));
    return end + 1;
}
