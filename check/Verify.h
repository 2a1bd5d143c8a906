#pragma once

#include <QtGlobal>

struct Options;

// Verifies the files of the lists that the options name, a result line for each row in the
// lists' order and a summary at the end; returns the exit status: 0 all OK, 1 a row NOK or not
// checked or a list without rows, 2 a list not read. At most windowRows rows are held at a time
// (by default tens of thousands), whatever the lists' length.
int verifyLists(const Options &options);
int verifyLists(const Options &options, qsizetype windowRows);
