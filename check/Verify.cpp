#include "check/Verify.h"

#include "check/Digesting.h"
#include "check/ListReading.h"
#include "check/Options.h"
#include "check/Output.h"
#include "fingerprints/Verdict.h"

#include <cstdio>

int verifyLists(const Options &options)
{
    const bool say = !options.status; // --status: the exit status alone speaks
    const ListsRead read = readLists(options);
    bool listWithoutRows = read.listWithoutRows;

    std::vector<QByteArray> paths;
    paths.reserve(read.rows.size());
    for (const CheckRow &row : read.rows)
        paths.push_back(row.shown);

    qint64 ok = 0;
    qint64 nok = 0;
    std::vector<qint64> okOfList(options.operands.size(), 0);
    digestWithProgress(options, paths, [&](qsizetype i, const FileDigest &result) {
        const CheckRow &row = read.rows[size_t(i)];
        endOnShortage(row.shown, result);
        const RowVerdict verdict =
            options.md5sum ? verdictOf(result, row.digest) : verdictOf(result, row.fingerprint);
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
                writeOut(resultLine("NOK ", row.shown, verdictReason(verdict, result.systemError),
                                    options.zero));
        }
    });
    std::fflush(stdout);
    if (options.ignoreMissing) {
        // As md5sum: a list of which no file was found OK has verified nothing.
        std::vector<char> rowsOf(options.operands.size(), 0);
        for (const CheckRow &row : read.rows)
            rowsOf[row.list] = 1;
        for (size_t l = 0; l < options.operands.size(); ++l) {
            if (rowsOf[l] && okOfList[l] == 0) {
                if (say)
                    message(options.operands[l], QByteArrayLiteral("no file was verified"));
                listWithoutRows = true;
            }
        }
    }
    if (say && !options.quiet) {
        const QByteArray summary = QByteArray::number(ok) + " OK, " + QByteArray::number(nok) +
                                   " NOK, " + QByteArray::number(read.notChecked) +
                                   " not checked\n";
        writeError(summary);
    }
    if (read.listFailed)
        return 2;
    return nok > 0 || read.notChecked > 0 || listWithoutRows ? 1 : 0;
}
