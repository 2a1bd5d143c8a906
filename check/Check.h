#pragma once

struct Options;

// Verifies the lists, or writes the new list, that the options name; returns the exit status:
// 0 all OK or written, 1 a row NOK or not checked, 2 a list not read or not written.
int runCheck(const Options &options);
