#pragma once

// What assistive technology (a screen reader over AT-SPI, or Windows' UI Automation) reads of a
// TSortGrid: the grid as a table whose children are its cells, the column headers and the
// hidden row numbers, numbered as the view numbers them in the events it sends. A child in range
// is never null, a cell is read afresh from the grid each time, and no cell outlives its row.
//
// Installs the interface for every TSortGrid; a second call does nothing.
void installGridAccessibility();
