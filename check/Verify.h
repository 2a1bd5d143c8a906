#pragma once

struct Options;

// Verifies the files of the lists that the options name, a result line for each row in the
// lists' order and a summary at the end; returns the exit status: 0 all OK, 1 a row NOK or not
// checked or a list without rows, 2 a list not read.
int verifyLists(const Options &options);
