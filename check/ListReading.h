#pragma once

#include "digest/MD5.h"

#include <QByteArray>
#include <QByteArrayList>

#include <utility>
#include <vector>

struct Options;

// A row to verify, from one of the lists.
struct CheckRow
{
    QByteArray shown;       // the name as the result line shows it, and the path to digest
    QByteArray fingerprint; // our lists: the Fingerprint cell
    TMD5Digest digest{};    // md5sum lists: the digest written there
    size_t list = 0;        // the operand it comes from
};

// The rows of the lists that the options name, in their order.
struct ListsRead
{
    std::vector<CheckRow> rows;
    qint64 notChecked = 0;        // lines that are no rows, and rows of lists not read in full
    bool listFailed = false;      // a list could not be read
    bool listWithoutRows = false; // a list held no row to verify
    // The lists that saves did not finish, with the copies of their old text beside them.
    std::vector<std::pair<QByteArray, QByteArrayList>> unfinishedSaves;
};

// Reads every list that the options name, in our format or md5sum's, and says on standard error
// what is wrong with each: a list that cannot be read, a list without rows, and (with --warn) a
// line of an md5sum list that is not in its format. A list read in part gives no row. It also
// finds the copies that unfinished saves of each list left beside it.
ListsRead readLists(const Options &options);
