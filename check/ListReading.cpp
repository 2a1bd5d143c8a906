#include "check/ListReading.h"

#include "check/Md5sumList.h"
#include "check/Options.h"
#include "check/Output.h"
#include "check/Digesting.h"
#include "check/StandardInput.h"
#include "files/SideFiles.h"
#include "files/TextFileReader.h"
#include "listfile/ListFile.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/MemoryBound.h"
#include "platform/Paths.h"
#include "rows/ListRows.h"

#include <algorithm>
#include <optional>

namespace {

// A list held whole has its rows held two more times while its files are verified: as the rows
// of the results and as the paths to digest. Measured on a million rows of our format, the run's
// peak is 2.5 times what the cell store alone takes; so a list's rows may take a sixth of the
// memory left (which the estimate of ReadListFile overstates by a fifth), and an md5sum list,
// whose whole text is read first, an eighth as text. A list read twice holds one line at a time,
// which may take a quarter of that.
qint64 listBound()
{
    const qint64 available = availableMemory();
    return available < 0 ? -1 : available / 6;
}

qint64 md5sumListBound()
{
    const qint64 available = availableMemory();
    return available < 0 ? -1 : available / 8;
}

qint64 longestLine(qint64 bound)
{
    return bound < 0 ? -1 : bound / 4;
}

// A regular file can be read again; standard input or a FIFO gives its text once.
bool readableTwice(FileSystem &fs, const QByteArray &path)
{
    if (CommandLineFileSystem::isStandardStream(path))
        return false;
    FileSystem::Status info;
    return fs.pathStatus(path, info) == 0 && info.regular;
}

// A line of our list: the fingerprint before the first "+", the name after it, joined to the
// list's folder, as the window loads it.
CheckRow ourRow(const QByteArray &folder, const QByteArray &line, size_t list)
{
    const qsizetype plus = line.indexOf('+');
    const QByteArrayView name = QByteArrayView(line).sliced(plus + 1);
    QByteArray path;
    path.reserve(folder.size() + name.size());
    path.append(folder).append(name);
    return {path, line.left(std::max<qsizetype>(plus, 0)), {}, list};
}

} // namespace

struct CheckRows::List
{
    std::vector<CheckRow> kept; // the first rows, from the first reading
    size_t taken = 0;           // of kept, handed on
    qint64 rows = 0;            // the rows that the first reading found
    qint64 bytes = 0;           // the size of their files, when measured
    bool again = false;         // the rows after kept are read again from the file
};

// A list read again, row after row.
class CheckRows::Again
{
public:
    Again(const Options &options, FileSystem &fs, size_t l) : m_list(l)
    {
        const QByteArray &path = options.operands[l];
        if (options.md5sum) {
            m_md5sum.emplace(path, fs, longestLine(md5sumListBound()));
            return;
        }
        m_ours.emplace(path, fs, true);
        m_ours->setLongestLine(longestLine(listBound()));
        m_folder = folderOf(path);
    }

    // The next row to verify; false at the list's end.
    bool next(CheckRow &row)
    {
        if (m_md5sum) {
            while (std::optional<Md5sumRow> line = m_md5sum->next()) {
                if (line->formed) {
                    row = {std::move(line->name), {}, line->digest, m_list};
                    return true;
                }
            }
            return false;
        }
        if (m_ours->atEnd())
            return false;
        m_ours->readLine(m_line);
        row = ourRow(m_folder, m_line, m_list);
        return true;
    }

    qint64 produced = 0; // rows read so far, those skipped included
    qint64 handed = 0;   // rows handed on from the first reading, skipped here

private:
    size_t m_list;
    std::optional<Md5sumListReader> m_md5sum;
    std::optional<TextFileReader> m_ours;
    QByteArray m_folder;
    QByteArray m_line;
};

CheckRows::CheckRows(const Options &options, FileSystem &fs, qsizetype keep, bool measure)
    : m_options(options), m_fs(fs), m_keep(std::max<qsizetype>(keep, 1)), m_measure(measure),
      m_lists(options.operands.size())
{
    m_read.withRows.assign(options.operands.size(), 0);
    for (size_t l = 0; l < options.operands.size(); ++l) {
        readFirst(l);
        // A save in place that was cut short may have left the list half written.
        const QByteArray &list = options.operands[l];
        if (!CommandLineFileSystem::isStandardStream(list)) {
            if (QByteArrayList copies = unfinishedSaveCopies(list, fs); !copies.isEmpty())
                m_read.unfinishedSaves.emplace_back(list, std::move(copies));
        }
    }
}

CheckRows::~CheckRows() = default;

void CheckRows::readFirst(size_t l)
{
    const QByteArray &path = m_options.operands[l];
    List &list = m_lists[l];
    const bool twice = readableTwice(m_fs, path);
    auto take = [&](CheckRow &&row) {
        ++list.rows;
        if (m_measure)
            list.bytes += fileSizeOf(row.shown);
        // A list read once is held whole.
        if (!twice || m_kept < m_keep) {
            list.kept.push_back(std::move(row));
            ++m_kept;
        } else {
            list.again = true;
        }
    };
    auto fail = [&](const Exception &e) {
        message(path, systemMessage(e));
        m_read.listFailed = true;
        m_kept -= qsizetype(list.kept.size());
        list = List();
    };
    // A list read in full: its rows count, and a list without any is named.
    auto counted = [&](const QByteArray &withoutRows) {
        m_read.rows += list.rows;
        m_read.bytes += list.bytes;
        if (list.rows == 0) {
            message(path, withoutRows);
            m_read.listWithoutRows = true;
        }
        m_read.withRows[l] = list.rows > 0;
    };

    if (m_options.md5sum) {
        // The lines not in the format are named once the list is read: a list that cannot be
        // read in full is not looked into.
        std::vector<qsizetype> unformed;
        try {
            auto formed = [&](Md5sumRow &row) {
                if (row.formed)
                    take({std::move(row.name), {}, row.digest, l});
                else
                    unformed.push_back(row.lineNumber);
            };
            if (twice) {
                Md5sumListReader reader(path, m_fs, longestLine(md5sumListBound()));
                while (std::optional<Md5sumRow> row = reader.next())
                    formed(*row);
            } else {
                for (Md5sumRow &row : readMd5sumList(path, m_fs, md5sumListBound()))
                    formed(row);
            }
        } catch (const Exception &e) {
            fail(e);
            return;
        }
        for (const qsizetype line : unformed) {
            if (m_options.warn)
                message(path, "line " + QByteArray::number(line) +
                                  " is not a line of md5sum's format");
            ++m_read.notChecked;
        }
        counted(QByteArrayLiteral("no properly formatted MD5 checksum lines found"));
        return;
    }

    const QByteArray folder = folderOf(path);
    if (twice) {
        try {
            TextFileReader file(path, m_fs, true);
            file.setLongestLine(longestLine(listBound()));
            QByteArray line; // reused: each row keeps its own copy
            while (!file.atEnd()) {
                file.readLine(line);
                take(ourRow(folder, line, l));
            }
        } catch (const Exception &e) {
            // The rows read in full are not checked.
            const qint64 read = list.rows;
            fail(e);
            m_read.notChecked += read;
            return;
        }
    } else {
        ListRows rows;
        try {
            ReadListFile(rows, path, m_fs, {true, listBound()});
        } catch (const Exception &e) {
            message(path, systemMessage(e));
            m_read.listFailed = true;
            // The rows read in full; the last is the line whose reading failed.
            m_read.notChecked += std::max<qsizetype>(0, rows.size() - 1);
            return;
        }
        // Read once: held whole.
        list.kept.reserve(size_t(rows.size()));
        for (qsizetype r = 0; r < rows.size(); ++r)
            list.kept.push_back({rows.cell(r, FileNameColumn).toByteArray(),
                                 rows.cell(r, FingerprintColumn).toByteArray(),
                                 {},
                                 l});
        list.rows = rows.size();
        m_kept += rows.size();
        if (m_measure) {
            for (const CheckRow &row : list.kept)
                list.bytes += fileSizeOf(row.shown);
        }
    }
    counted(QByteArrayLiteral("the list holds no rows"));
}

bool CheckRows::next(std::vector<CheckRow> &rows, qsizetype most)
{
    rows.clear();
    while (qsizetype(rows.size()) < most && m_list < m_lists.size()) {
        List &list = m_lists[m_list];
        if (list.taken < list.kept.size()) {
            const size_t n = std::min(list.kept.size() - list.taken, size_t(most) - rows.size());
            std::move(list.kept.begin() + qsizetype(list.taken),
                      list.kept.begin() + qsizetype(list.taken + n), std::back_inserter(rows));
            list.taken += n;
            continue;
        }
        if (list.again && !readAgain(rows, most))
            continue; // more of this list for the next call
        std::vector<CheckRow>().swap(list.kept);
        m_again.reset();
        ++m_list;
    }
    return !rows.empty();
}

// Rows of the current list after those kept; true when the list is done. A list that cannot be
// read again, or that has fewer rows now, fails, and its rows not handed on are not checked.
bool CheckRows::readAgain(std::vector<CheckRow> &rows, qsizetype most)
{
    List &list = m_lists[m_list];
    const QByteArray &path = m_options.operands[m_list];
    try {
        if (!m_again) {
            m_again = std::make_unique<Again>(m_options, m_fs, m_list);
            const qint64 handed = m_again->handed = qint64(list.kept.size());
            std::vector<CheckRow>().swap(list.kept);
            list.taken = 0;
            CheckRow skipped;
            while (m_again->produced < handed && m_again->next(skipped))
                ++m_again->produced;
            if (m_again->produced < handed) {
                message(path, QByteArrayLiteral("changed while its files were verified"));
                m_read.listFailed = true;
                m_read.notChecked += list.rows - handed;
                return true;
            }
        }
        CheckRow row;
        while (m_again->produced < list.rows) {
            if (qsizetype(rows.size()) >= most)
                return false;
            if (!m_again->next(row)) {
                message(path, QByteArrayLiteral("changed while its files were verified"));
                m_read.listFailed = true;
                m_read.notChecked += list.rows - m_again->produced;
                return true;
            }
            ++m_again->produced;
            rows.push_back(std::move(row));
        }
    } catch (const Exception &e) {
        message(path, systemMessage(e));
        m_read.listFailed = true;
        m_read.notChecked +=
            list.rows - (m_again ? std::max(m_again->produced, m_again->handed) : list.rows);
    }
    return true;
}
