#include "check/Check.h"

#include "platform/Console.h"
#include "platform/Interrupts.h"
#include "check/Md5sumList.h"
#include "check/Options.h"
#include "check/Progress.h"
#include "check/ShownName.h"
#include "check/StandardInput.h"
#include "digest/InOrderDigest.h"
#include "platform/FileSystem.h"
#include "platform/MemoryBound.h"
#include "platform/Paths.h"
#include "platform/ProcessorCount.h"
#include "platform/SystemError.h"
#include "files/TextFile.h"
#include "fingerprints/FingerprintText.h"
#include "fingerprints/Verdict.h"
#include "listfile/ListFile.h"
#include "rows/ListRows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace {

// The longest the result loop waits for a file before it looks at the progress line again.
constexpr int WaitMs = 100;

void writeOut(const QByteArray &bytes)
{
    Console::write(Console::Stream::Output, bytes);
}

void writeError(const QByteArray &bytes)
{
    std::fflush(stdout);
    Console::write(Console::Stream::Error, bytes);
}

void message(const QByteArray &text)
{
    clearProgressLine();
    writeError("quorvid-check: " + text + '\n');
}

// A message about path, which is shown as the system's users write paths.
void message(const QByteArray &path, const QByteArray &text)
{
    message(shownPath(path) + ": " + text);
}

void message(const QByteArray &path, const QString &text)
{
    message(path, text.toUtf8());
}

// A failure in the system's words, as other command-line programs give it; the window's texts
// are for the window.
QString systemMessage(const Exception &e)
{
    if (dynamic_cast<const CharacterDeviceRefused *>(&e))
        return QString::fromLatin1(CharacterDeviceRefused::Reason);
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return systemErrorText(io->ErrorCode());
    return e.Message();
}

// A shortage of the program's own is no file's verdict: the run ends with it.
class Shortage : public std::runtime_error
{
public:
    Shortage(const QByteArray &path, int error)
        : std::runtime_error((shownPath(path) + ": " + std::strerror(error)).toStdString())
    {}
};

void endOnShortage(const QByteArray &path, const FileDigest &result)
{
    if (result.fault == FileDigest::Fault::Unreadable &&
        (result.systemError == EMFILE || result.systemError == ENFILE ||
         result.systemError == ENOMEM))
        throw Shortage(path, result.systemError);
}

// A name with a backslash, newline or CR is shown escaped, its line marked by a leading
// backslash as md5sum does, so every row stays one line.
QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero)
{
    QByteArray line = nameLine(verdict, name, zero);
    if (!reason.isEmpty())
        line += ": " + reason.toUtf8();
    line += zero ? '\0' : '\n';
    return line;
}

int jobsOf(const Options &options)
{
    return options.jobs > 0 ? options.jobs : processorCount();
}

bool progressShown(const Options &options)
{
    return options.progress && Console::isTerminal(Console::Stream::Error);
}

qint64 sizeOf(const QByteArray &path)
{
    FileSystem::Status info;
    return systemFileSystem().pathStatus(path, info) == 0 && info.regular ? info.size : 0;
}

// Digests paths in order with a progress line; done(i, result) for each. The line counts the
// bytes as they are read, so that it moves within a large file too.
void digestWithProgress(const Options &options, const std::vector<QByteArray> &paths,
                        const ResultDone &done)
{
    const bool shown = progressShown(options);
    qint64 total = 0;
    if (shown) {
        for (const QByteArray &path : paths)
            total += sizeOf(path);
    }
    Progress progress(shown, qint64(paths.size()), total);
    qint64 filesDone = 0;
    std::atomic<qint64> bytesRead{0};
    digestInOrder(
        paths, jobsOf(options), options.jobsGiven,
        [&](qsizetype i, const FileDigest &result) {
            // A result line takes the progress line's place, never its end.
            progress.clear();
            done(i, result);
            ++filesDone;
        },
        [&] { progress.update(filesDone, bytesRead.load(std::memory_order_relaxed)); }, WaitMs,
        shown ? &bytesRead : nullptr);
}

// A list's rows are held two more times while its files are verified: as the rows of the results
// and as the paths to digest. Measured on a million rows of our format, the run's peak is 2.5
// times what the cell store alone takes; so a list's rows may take a sixth of the memory left
// (which the estimate of ReadListFile overstates by a fifth), and an md5sum list, whose whole
// text is read first, an eighth as text.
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

struct Row
{
    QByteArray shown;       // the name as the result line shows it
    QByteArray fingerprint; // our lists: the Fingerprint cell
    TMD5Digest digest{};    // md5sum lists: the digest written there
    size_t list = 0;        // the operand it comes from
};

int verify(const Options &options)
{
    CommandLineFileSystem fs;
    const bool say = !options.status; // --status: the exit status alone speaks
    bool listFailed = false;
    bool listWithoutRows = false;
    qint64 notChecked = 0;
    std::vector<Row> rows;
    std::vector<QByteArray> paths;

    for (size_t l = 0; l < options.operands.size(); ++l) {
        const QByteArray &list = options.operands[l];
        const size_t rowsBefore = rows.size();
        if (options.md5sum) {
            try {
                for (Md5sumRow &row : readMd5sumList(list, fs, md5sumListBound())) {
                    if (!row.formed) {
                        if (options.warn)
                            message(list, "line " + QByteArray::number(row.lineNumber) +
                                    " is not a line of md5sum's format");
                        ++notChecked;
                        continue;
                    }
                    paths.push_back(row.name);
                    rows.push_back({row.name, {}, row.digest, l});
                }
            } catch (const Exception &e) {
                message(list, systemMessage(e));
                listFailed = true;
                continue;
            }
            if (rows.size() == rowsBefore) {
                message(list, QByteArrayLiteral("no properly formatted MD5 checksum lines found"));
                listWithoutRows = true;
            }
            continue;
        }
        ListRows listRows;
        try {
            ReadListFile(listRows, list, fs, {true, listBound()});
        } catch (const Exception &e) {
            message(list, systemMessage(e));
            listFailed = true;
            // The rows read in full; the last is the line whose reading failed.
            notChecked += std::max<qsizetype>(0, listRows.size() - 1);
            continue;
        }
        if (listRows.isEmpty()) {
            message(list, QByteArrayLiteral("the list holds no rows"));
            listWithoutRows = true;
        }
        for (qsizetype r = 0; r < listRows.size(); ++r) {
            const QByteArray name = listRows.cell(r, FileNameColumn).toByteArray();
            paths.push_back(name);
            rows.push_back({name, listRows.cell(r, FingerprintColumn).toByteArray(), {}, l});
        }
    }

    qint64 ok = 0;
    qint64 nok = 0;
    std::vector<qint64> okOfList(options.operands.size(), 0);
    digestWithProgress(options, paths, [&](qsizetype i, const FileDigest &result) {
        const Row &row = rows[size_t(i)];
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
        std::vector<char> read(options.operands.size(), 0);
        for (const Row &row : rows)
            read[row.list] = 1;
        for (size_t l = 0; l < options.operands.size(); ++l) {
            if (read[l] && okOfList[l] == 0) {
                if (say)
                    message(options.operands[l], QByteArrayLiteral("no file was verified"));
                listWithoutRows = true;
            }
        }
    }
    if (say && !options.quiet) {
        const QByteArray summary = QByteArray::number(ok) + " OK, " + QByteArray::number(nok) +
                                   " NOK, " + QByteArray::number(notChecked) + " not checked\n";
        writeError(summary);
    }
    if (listFailed)
        return 2;
    return nok > 0 || notChecked > 0 || listWithoutRows ? 1 : 0;
}

struct FileIdentity
{
    quint64 device = 0;
    quint64 node = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(const FileSystem::Status &info)
{
    return FileIdentity{info.device, info.node};
}

// The identity of what path names (the empty path: the current folder); error is its errno.
std::optional<FileIdentity> identityOf(FileSystem &fs, const QByteArray &path, int &error)
{
    FileSystem::Status info;
    const int rc = fs.pathStatus(path.isEmpty() ? QByteArrayLiteral(".") : path, info);
    error = -rc;
    if (rc != 0)
        return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> identityOf(FileSystem &fs, const QByteArray &path)
{
    int error = 0;
    return identityOf(fs, path, error);
}

// The regular files that lie directly in folder, in the byte order of their names.
// A name that no list can hold (on Windows one with a lone UTF-16 surrogate) goes to
// withoutText instead.
std::vector<QByteArray> regularFilesIn(FileSystem &fs, const QByteArray &folder,
                                       std::optional<FileIdentity> skip, int &error,
                                       std::vector<QByteArray> &withoutText)
{
    std::vector<QByteArray> names;
    std::vector<FileSystem::FolderEntry> entries;
    if (const int rc = fs.listFolder(folder, entries, FileSystem::EntryDetail::WithStatus);
        rc < 0) {
        error = -rc;
        return names;
    }
    for (FileSystem::FolderEntry &entry : entries) {
        if (entry.statusError == EILSEQ) {
            withoutText.push_back(std::move(entry.name));
            continue;
        }
        if (entry.statusError != 0 || !entry.status.regular)
            continue;
        if (skip && *skip == identityOf(entry.status))
            continue;
        names.push_back(std::move(entry.name));
    }
    std::sort(names.begin(), names.end());
    const QByteArray prefix = nameStart(folder) == folder.size() ? folder : folder + '/';
    for (QByteArray &name : names)
        name.prepend(prefix);
    error = 0;
    return names;
}

// An md5sum list: to standard output as it is, or into its file as a list is saved.
void writeList(const QByteArray &list, const QByteArray &text, bool toOutput)
{
    if (toOutput) {
        writeOut(text);
        return;
    }
    CommandLineFileSystem fs;
    const Interrupts::WritingGuard writing;
    TextFileWriter file(list, fs);
    file.write(text);
    file.commit();
}

// The list that --create makes.
struct NewList
{
    QByteArray path;
    bool toOutput = false;              // "-": the list goes to standard output
    QByteArray folder;                  // its folder, empty for the current one
    std::optional<FileIdentity> folderId;
    std::optional<FileIdentity> selfId; // the list itself, when it exists already
};

using Refusal = std::function<void(const QByteArray &path, const QString &why)>;

QString systemWords(int error)
{
    return systemErrorText(error);
}

// The files that the operands name for the list: each file, and the regular files that lie
// directly in each folder, in the order given. An operand that cannot go in is refused; the list
// itself is left out, and listNamed says that it was named.
std::vector<QByteArray> filesOfOperands(const Options &options, FileSystem &fs,
                                        const NewList &list, const Refusal &refuse,
                                        bool &listNamed)
{
    const QByteArray shownFolder =
        shownPath(list.folder.isEmpty() ? QByteArrayLiteral("./") : list.folder);
    // The list keeps bare names and Load looks for them beside the list, so with our format a
    // file from elsewhere would be lost; md5sum's names are paths and may lie anywhere.
    const QString elsewhere =
        QStringLiteral("not in the list's folder %1: a list keeps only the bare name of a file, "
                       "and finds the file beside the list")
            .arg(QString::fromUtf8(shownFolder));
    const QString subFolder =
        QStringLiteral("a sub-folder: a list holds the files that lie directly in its folder, "
                       "never those of its sub-folders");

    // The folder of each file operand, looked up once for a run of operands in one folder
    // (dir/* gives thousands).
    QByteArray lastFolder;
    std::optional<FileIdentity> lastFolderId;
    bool folderKnown = false;
    auto sameFolderAsList = [&](const QByteArray &operand) {
        const QByteArray folder = folderOf(operand);
        if (!folderKnown || folder != lastFolder) {
            lastFolder = folder;
            lastFolderId = identityOf(fs, folder);
            folderKnown = true;
        }
        return lastFolderId == list.folderId;
    };

    std::vector<QByteArray> paths;
    listNamed = false;
    for (const QByteArray &operand : options.operands) {
        FileSystem::Status info;
        if (const int rc = fs.pathStatus(operand, info); rc != 0) {
            refuse(operand, systemWords(-rc));
            continue;
        }
        const FileIdentity identity = identityOf(info);
        if (info.folder) {
            if (!options.md5sum && !(identity == *list.folderId)) {
                const bool inListFolder = identityOf(fs, operand + "/..") == list.folderId;
                refuse(operand, inListFolder ? subFolder : elsewhere);
                continue;
            }
            int error = 0;
            std::vector<QByteArray> withoutText;
            for (QByteArray &path : regularFilesIn(fs, operand, list.selfId, error, withoutText))
                paths.push_back(std::move(path));
            for (const QByteArray &name : withoutText)
                refuse(operand + '/' + name,
                       QStringLiteral("its name has no UTF-8 form, which a list needs"));
            if (error)
                refuse(operand, systemWords(error));
            continue;
        }
        if (!info.regular) {
            refuse(operand, verdictReason(RowVerdict::NotRegular));
            continue;
        }
        // A list never holds itself: its old fingerprint would fail the next check.
        if (list.selfId && identity == *list.selfId) {
            listNamed = true;
            continue;
        }
        if (!options.md5sum && !sameFolderAsList(operand)) {
            refuse(operand, elsewhere);
            continue;
        }
        paths.push_back(operand);
    }
    return paths;
}

// Writes the files and their digests as md5sum's lines or as our list, into the list's file or
// to standard output. Failures throw Exception.
void writeNewList(const Options &options, const NewList &list,
                  const std::vector<QByteArray> &paths, const std::vector<TMD5Digest> &digests)
{
    if (options.md5sum) {
        QByteArray text;
        for (size_t i = 0; i < paths.size(); ++i)
            text += md5sumLine(digests[i], paths[i], options.tag, options.zero);
        writeList(list.path, text, list.toOutput);
        return;
    }
    ListRows rows;
    rows.reserve(qsizetype(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        rows.append({}, FingerprintText(digests[i]), paths[i]);
    if (list.toOutput) {
        writeOut(ListFileText(rows));
        return;
    }
    CommandLineFileSystem fs;
    const Interrupts::WritingGuard writing;
    WriteListFile(rows, list.path, fs);
}

int create(const Options &options)
{
    FileSystem &fs = systemFileSystem();
    NewList list;
    list.path = options.list;
    // "-": the list goes to standard output, and its folder is the current one.
    list.toOutput = CommandLineFileSystem::isStandardStream(list.path);
    list.folder = list.toOutput ? QByteArray() : folderOf(list.path);
    int folderError = 0;
    list.folderId = identityOf(fs, list.folder, folderError);
    if (!list.toOutput)
        list.selfId = identityOf(fs, list.path);
    bool failed = false;
    const Refusal refuse = [&](const QByteArray &path, const QString &why) {
        message(path, why);
        failed = true;
    };
    if (!options.md5sum && !list.folderId) {
        refuse(list.path, systemWords(folderError));
        return 2;
    }

    bool listNamed = false;
    const std::vector<QByteArray> paths = filesOfOperands(options, fs, list, refuse, listNamed);
    if (failed) {
        message(list.path, QByteArrayLiteral("not written"));
        return 2;
    }
    if (listNamed && !options.quiet)
        message(list.path,
                QByteArrayLiteral("left out of itself: a list never holds its own fingerprint"));

    std::vector<TMD5Digest> digests(paths.size());
    digestWithProgress(options, paths, [&](qsizetype i, const FileDigest &result) {
        endOnShortage(paths[size_t(i)], result);
        if (result.fault == FileDigest::Fault::None)
            digests[size_t(i)] = result.digest;
        else
            refuse(paths[size_t(i)], verdictReason(faultVerdict(result.fault), result.systemError));
    });
    if (failed) {
        message(list.path, QByteArrayLiteral("not written"));
        return 2;
    }

    try {
        writeNewList(options, list, paths, digests);
    } catch (const Exception &e) {
        message(list.path, systemMessage(e));
        return 2;
    }
    if (!options.quiet) {
        const QByteArray summary = QByteArray::number(qsizetype(paths.size())) +
                                   (paths.size() == 1 ? " file" : " files") + " in " +
                                   shownPath(list.path) +
                                   '\n';
        writeError(summary);
    }
    return 0;
}

} // namespace

int runCheck(const Options &options)
{
    int status = 0;
    switch (options.action) {
    case Options::Action::Help:
        writeOut(helpText());
        break;
    case Options::Action::Version:
        writeOut(versionText());
        break;
    case Options::Action::Verify:
        status = verify(options);
        break;
    case Options::Action::Create:
        status = create(options);
        break;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        message(QByteArrayLiteral("cannot write the results: ") + QByteArray(std::strerror(errno)));
        return 2;
    }
    return status;
}
