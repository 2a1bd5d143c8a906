#include "check/Create.h"

#include "check/Digesting.h"
#include "platform/Interrupts.h"
#include "check/Md5sumList.h"
#include "check/Options.h"
#include "check/Output.h"
#include "check/ShownName.h"
#include "check/StandardInput.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "files/SideFiles.h"
#include "files/TextFileWriter.h"
#include "fingerprints/FingerprintText.h"
#include "fingerprints/Verdict.h"
#include "listfile/ListFile.h"
#include "rows/ListRows.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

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
    QByteArray resolved;                // its path with its links resolved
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
            for (QByteArray &path : regularFilesIn(fs, operand, list.selfId, error, withoutText)) {
                // Nor its side files: a temporary of a save, the copy an unfinished one left.
                if (!list.toOutput &&
                    SideFiles::isSideFileName(list.resolved, path.mid(nameStart(path))))
                    continue;
                paths.push_back(std::move(path));
            }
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

} // namespace

int createList(const Options &options)
{
    FileSystem &fs = systemFileSystem();
    NewList list;
    list.path = options.list;
    // "-": the list goes to standard output, and its folder is the current one.
    list.toOutput = CommandLineFileSystem::isStandardStream(list.path);
    list.folder = list.toOutput ? QByteArray() : folderOf(list.path);
    int folderError = 0;
    list.folderId = identityOf(fs, list.folder, folderError);
    if (!list.toOutput) {
        list.selfId = identityOf(fs, list.path);
        list.resolved = fs.resolveLinks(list.path);
    }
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
        message(list.path, systemMessageText(e));
        return 2;
    }
    // The new list is whole; what earlier saves that did not finish kept of the old one stays
    // until the user removes it.
    if (!list.toOutput) {
        CommandLineFileSystem listFs;
        QByteArrayList copies = unfinishedSaveCopies(list.path, listFs);
        for (QByteArray &copy : copies)
            copy = shownPath(copy);
        if (copies.size() == 1)
            message(list.path, "an earlier save of this list did not finish; the list as it was "
                               "before it is still in " +
                                   copies.front() + " (delete that file once you no longer need it)");
        else if (copies.size() > 1)
            message(list.path, "earlier saves of this list did not finish; the list as it was "
                               "before each of them is still in " +
                                   copies.join(", ") +
                                   " (delete those files once you no longer need them)");
    }
    if (!options.quiet) {
        const QByteArray summary = QByteArray::number(qsizetype(paths.size())) +
                                   (paths.size() == 1 ? " file" : " files") + " in " +
                                   shownPath(list.path) + '\n';
        writeError(summary);
    }
    return 0;
}

