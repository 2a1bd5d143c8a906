#pragma once

struct Options;

// Writes the list that --create names, of the files and folders given: in our format or
// md5sum's, into its file or to standard output. Nothing is written when a file cannot go in.
// Returns the exit status: 0 written, 2 not written.
int createList(const Options &options);

// Removes the temporary of a list being made, when it has a name: for a signal that ends the
// program before the list is written.
void removeUnfinishedList();
