#include "check/Verify.h"

#include "check/Digesting.h"
#include "check/ListReading.h"
#include "check/Options.h"
#include "check/Output.h"
#include "check/ShownName.h"
#include "check/StandardInput.h"
#include "fingerprints/Verdict.h"
#include "listfile/ListFile.h"

#include <cctype>
#include <cstdio>

namespace {

// The rows held at a time, read ahead of the digests and dropped once their results are out: a
// few tens of MiB whatever the lists' length, and runs long enough that the threads' last files
// of each run are a small part of it.
constexpr qsizetype WindowRows = 65536;

} // namespace

int verifyLists(const Options &options, qsizetype windowRows)
{
    const bool say = !options.status; // --status: the exit status alone speaks
    CommandLineFileSystem fs;
    CheckRows lists(options, fs, windowRows, progressShown(options));

    qint64 ok = 0;
    qint64 nok = 0;
    std::vector<qint64> okOfList(options.operands.size(), 0);
    {
        DigestRuns runs(options, lists.read().rows, lists.read().bytes);
        std::vector<CheckRow> rows;
        std::vector<QByteArray> paths;
        while (lists.next(rows, windowRows)) {
            paths.clear();
            for (const CheckRow &row : rows)
                paths.push_back(row.shown);
            runs.digest(paths, [&](qsizetype i, const FileDigest &result) {
                const CheckRow &row = rows[size_t(i)];
                endOnShortage(row.shown, result);
                const RowVerdict verdict = options.md5sum ? verdictOf(result, row.digest)
                                                          : verdictOf(result, row.fingerprint);
                if (verdict == RowVerdict::Missing && options.ignoreMissing)
                    return;
                if (verdict == RowVerdict::Ok) {
                    ++ok;
                    ++okOfList[row.list];
                    if (say && !options.quiet)
                        writeOut(resultLine("OK  ", row.shown, {}, options.zero));
                } else {
                    ++nok;
                    if (say)
                        writeOut(resultLine("NOK ", row.shown,
                                            verdictReason(verdict, result.systemError),
                                            options.zero));
                }
            });
        }
    }
    std::fflush(stdout);
    const ListsRead &read = lists.read();
    bool listWithoutRows = read.listWithoutRows;
    if (options.ignoreMissing) {
        // As md5sum: a list of which no file was found OK has verified nothing.
        for (size_t l = 0; l < options.operands.size(); ++l) {
            if (read.withRows[l] && okOfList[l] == 0) {
                if (say)
                    message(options.operands[l], QByteArrayLiteral("no file was verified"));
                listWithoutRows = true;
            }
        }
    }
    // Said last, where it is seen after a long run: the rows verified may not be the whole list.
    for (const auto &[list, copies] : read.unfinishedSaves) {
        QByteArrayList shown;
        for (const QByteArray &copy : copies)
            shown << shownPath(copy);
        QByteArray text = unfinishedSaveText(shown);
        text[0] = char(std::tolower(quint8(text[0])));
        message(list, text);
    }
    if (say && !options.quiet) {
        const QByteArray summary = QByteArray::number(ok) + " OK, " + QByteArray::number(nok) +
                                   " NOK, " + QByteArray::number(read.notChecked) +
                                   " not checked\n";
        writeError(summary);
    }
    if (read.listFailed)
        return 2;
    return nok > 0 || read.notChecked > 0 || listWithoutRows || !read.unfinishedSaves.empty() ? 1
                                                                                           : 0;
}

// QUORVID_CHECK_WINDOW sets a smaller window, so that tests can cross its edges with a few rows.
int verifyLists(const Options &options)
{
    const int rows = qEnvironmentVariableIntValue("QUORVID_CHECK_WINDOW");
    return verifyLists(options, rows > 0 ? rows : WindowRows);
}
