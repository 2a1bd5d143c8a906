#pragma once

#include "digest/MD5.h"

#include <QByteArray>
#include <QByteArrayList>

#include <memory>
#include <utility>
#include <vector>

class FileSystem;
struct Options;

// A row to verify, from one of the lists.
struct CheckRow
{
    QByteArray shown;       // the name as the result line shows it, and the path to digest
    QByteArray fingerprint; // our lists: the Fingerprint cell
    TMD5Digest digest{};    // md5sum lists: the digest written there
    size_t list = 0;        // the operand it comes from
};

// What reading the lists found.
struct ListsRead
{
    qint64 notChecked = 0;        // lines that are no rows, and rows of lists not read in full
    bool listFailed = false;      // a list could not be read
    bool listWithoutRows = false; // a list held no row to verify
    std::vector<char> withRows;   // for each list: it gave a row to verify
    qint64 rows = 0;              // the rows to verify
    qint64 bytes = 0;             // the size of their files, when measured
    // The lists that saves did not finish, with the copies of their old text beside them.
    std::vector<std::pair<QByteArray, QByteArrayList>> unfinishedSaves;
};

// The rows of the lists that the options name, in their order, in our format or md5sum's.
//
// Every list is read through once first, and what is wrong with each is said on standard error
// then, before any result: a list that cannot be read (none of its rows is verified), a list
// without rows, and (with --warn) a line of an md5sum list that is not in its format; and the
// copies that unfinished saves of each list left beside it are looked for. Only the
// first rows are kept from that reading; the rest are read again from their files as the rows
// before them are done, so that the memory taken does not grow with the lists. A list that
// cannot be read twice (standard input, a FIFO) is held whole, within the memory bound.
class CheckRows
{
public:
    // keep: the rows held at most from the first reading, and so the rows that take memory;
    // measure: the first reading adds up the size of the rows' files.
    CheckRows(const Options &options, FileSystem &fs, qsizetype keep, bool measure);
    ~CheckRows();
    CheckRows(const CheckRows &) = delete;
    CheckRows &operator=(const CheckRows &) = delete;

    // What the reading found; after the last next(), also a list that failed or changed when it
    // was read again.
    const ListsRead &read() const { return m_read; }

    // The next rows, at most most of them, in place of those rows held; false when none are left.
    bool next(std::vector<CheckRow> &rows, qsizetype most);

private:
    struct List;
    class Again;

    void readFirst(size_t l);
    bool readAgain(std::vector<CheckRow> &rows, qsizetype most);

    const Options &m_options;
    FileSystem &m_fs;
    const qsizetype m_keep;
    const bool m_measure;
    qsizetype m_kept = 0;
    ListsRead m_read;
    std::vector<List> m_lists;
    size_t m_list = 0;              // the list next() takes rows from
    std::unique_ptr<Again> m_again; // that list, read again
};
