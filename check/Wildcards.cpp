/*
 * Replaces operands holding wildcards with the matching names of their folder, for the Windows
 * style. Each operand is split into folder and last part; the folder is listed, its names are
 * matched and sorted, and the folder is put back in front. The first failure fills failed and why
 * and gives up the whole result, so callers must tell it from an empty list by these.
 */
#include "check/Wildcards.h"

#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>

namespace {

bool matchesFrom(QStringView pattern, QStringView name)
{
    // Greedy with one step back to the last "*": linear in practice, never exponential.
    qsizetype p = 0;
    // starName is where the text after the last "*" was last tried.
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' ||
                    QStringView(pattern).sliced(p, 1).compare(name.sliced(n, 1),
                                                              Qt::CaseInsensitive) == 0)) {
            ++p;
            ++n;
        } else if (star >= 0) {
            // Lets the last "*" take one more character and tries again. For "a*bc" and "abbc",
            // "c" fails on the second "b", so "bc" is tried again from there and matches.
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match nothing, anything else fails.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool hasWildcard(QByteArrayView text)
{
    return text.contains('*') || text.contains('?');
}

qsizetype nameStartIn(const QByteArray &path, PathStyle style)
{
    if (style == PathStyle::Posix)
        return path.lastIndexOf('/') + 1;
    // A colon ends the folder too: "C:*.txt" gives 2. With no separator the result is 0 and the
    // folder is empty.
    return std::max({path.lastIndexOf('\\'), path.lastIndexOf('/'), path.lastIndexOf(':')}) + 1;
}

} // namespace

bool wildcardMatches(QStringView pattern, QStringView name)
{
    if (matchesFrom(pattern, name))
        return true;
    // "*.*" is tried again as "*", which matches "README".
    return pattern.endsWith(u".*") && !name.contains(u'.') &&
           matchesFrom(pattern.chopped(2), name);
}

std::vector<QByteArray> expandedOperands(const std::vector<QByteArray> &operands, FileSystem &fs,
                                         QByteArray &failed, QString &why, PathStyle style)
{
    if (style != PathStyle::Windows)
        return operands;
    std::vector<QByteArray> expanded;
    for (const QByteArray &operand : operands) {
        const qsizetype start = nameStartIn(operand, style);
        const QByteArray folder = operand.left(start);
        // Wildcards in the folder part are not expanded; such an operand passes through as typed.
        if (!hasWildcard(QByteArrayView(operand).sliced(start)) || hasWildcard(folder)) {
            expanded.push_back(operand);
            continue;
        }
        const QString pattern = textOfPath(operand.mid(start));
        std::vector<FileSystem::FolderEntry> entries;
        if (const int rc = fs.listFolder(folder, entries, FileSystem::EntryDetail::NamesOnly);
            rc < 0) {
            failed = operand;
            why = systemErrorText(-rc);
            return {};
        }
        std::vector<QString> names;
        for (const FileSystem::FolderEntry &entry : entries) {
            const QString name = textOfPath(entry.name);
            if (!wildcardMatches(pattern, name))
                continue;
            // Checked after the match, so an unusable name that the pattern does not select stops
            // nothing.
            if (entry.statusError == EILSEQ) {
                failed = folder + entry.name;
                why = QStringLiteral("its name has no UTF-8 form, which a list needs");
                return {};
            }
            names.push_back(name);
        }
        if (names.empty()) {
            failed = operand;
            why = QStringLiteral("no file or folder matches");
            return {};
        }
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const int order = a.compare(b, Qt::CaseInsensitive);
            // Names differing only in case are ordered by their exact text, which keeps the order
            // the same from run to run.
            return order != 0 ? order < 0 : a < b;
        });
        for (const QString &name : names)
            expanded.push_back(folder + pathFromText(name));
    }
    return expanded;
}
