#pragma once

#include "grid/CellStore.h"

#include <QByteArray>

#include <cstdio>

// Fills cells with rows as Generate leaves them: a fingerprint text and a full path.
inline void fillGrid(CellStore &cells, int rows)
{
    cells.SetRowCount(rows + 1);
    char fingerprint[48];
    for (int i = 1; i <= rows; ++i) {
        const unsigned v = unsigned(i) * 2654435761u;
        char *p = fingerprint;
        for (int b = 0; b < 16; ++b)
            p += std::snprintf(p, 4, b < 15 ? "%02X:" : "%02X", (v >> ((b % 4) * 8)) & 0xffu);
        cells.SetCells(1, i, QByteArray(fingerprint, 47));
        cells.SetCells(2, i, "/home/user/data/files/file" + QByteArray::number(i) + ".dat");
    }
}
