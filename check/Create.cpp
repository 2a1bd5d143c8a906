#include "check/Create.h"

#include "check/Digesting.h"
#include "check/FolderTree.h"
#include "check/Md5sumList.h"
#include "check/Options.h"
#include "check/Output.h"
#include "check/ShownName.h"
#include "check/StandardInput.h"
#include "files/SideFiles.h"
#include "files/TextFileWriter.h"
#include "fingerprints/FingerprintText.h"
#include "fingerprints/Verdict.h"
#include "listfile/ListFile.h"
#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "rows/ListRows.h"

#include <algorithm>
#include <atomic>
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
// withoutText instead, and the folders in it go to subFolders.
std::vector<QByteArray> regularFilesIn(FileSystem &fs, const QByteArray &folder,
                                       std::optional<FileIdentity> skip, int &error,
                                       std::vector<QByteArray> &withoutText,
                                       std::vector<QByteArray> &subFolders)
{
    std::vector<QByteArray> names;
    std::vector<FileSystem::FolderEntry> entries;
    if (const int rc = fs.listFolder(folder, entries, FileSystem::EntryDetail::WithStatus);
        rc < 0) {
        error = -rc;
        return names;
    }
    const QByteArray prefix = nameStart(folder) == folder.size() ? folder : folder + '/';
    for (FileSystem::FolderEntry &entry : entries) {
        if (entry.statusError == EILSEQ) {
            withoutText.push_back(std::move(entry.name));
            continue;
        }
        if (entry.statusError == 0 && entry.status.folder)
            subFolders.push_back(prefix + entry.name);
        if (entry.statusError != 0 || !entry.status.regular)
            continue;
        if (skip && *skip == identityOf(entry.status))
            continue;
        names.push_back(std::move(entry.name));
    }
    std::sort(names.begin(), names.end());
    for (QByteArray &name : names)
        name.prepend(prefix);
    error = 0;
    return names;
}

// The list that --create makes.
struct NewList
{
    QByteArray path;
    bool toOutput = false; // "-": the list goes to standard output
    QByteArray folder;     // its folder, empty for the current one
    std::optional<FileIdentity> folderId;
    std::optional<FileIdentity> selfId; // the list itself, when it exists already
    QByteArray resolved;                // its path with its links resolved
};

using Refusal = std::function<void(const QByteArray &path, const QString &why)>;

// A file of the list's folder that a save of the list keeps beside it.
bool isSideFile(const NewList &list, const QByteArray &path)
{
    return !list.toOutput && SideFiles::isSideFileName(list.resolved, path.mid(nameStart(path)));
}

QString systemWords(int error)
{
    return systemErrorText(error);
}

const QString NoUtf8Name = QStringLiteral("its name has no UTF-8 form, which a list needs");

// A folder whose whole tree goes into an md5sum list (-r): walked while the list is made.
struct Tree
{
    QByteArray path;
    FileSystem::Status status;
    QByteArray namePrefix; // what comes before a file's path below the folder in the list
};

// The list's files in their order: files named or found before the list is made, or a tree.
struct Part
{
    std::vector<QByteArray> files;
    std::optional<Tree> tree;
};

bool endsInSeparator(const QByteArray &path)
{
    return nameStart(path) == path.size();
}

// How an md5sum list names the files of a tree: from the list's folder where the tree lies in
// it, so that md5sum -c run there finds them, and after the list and its tree move together;
// else from the folder as given.
QByteArray namePrefixOf(FileSystem &fs, const NewList &list, const QByteArray &folder,
                        const FileSystem::Status &status)
{
    if (list.folderId && *list.folderId == identityOf(status))
        return {};
    const QByteArray top =
        fs.resolveLinks(list.folder.isEmpty() ? QByteArrayLiteral(".") : list.folder);
    const QByteArray below = fs.resolveLinks(folder);
    const qsizetype start = endsInSeparator(top) ? top.size() : top.size() + 1;
    if (below.size() > start && below.startsWith(top) && nameStart(below.left(start)) == start)
        return below.mid(start) + '/';
    return endsInSeparator(folder) ? folder : folder + '/';
}

// The parts of the list that the operands give, in the order given: each file, the regular
// files that lie directly in each folder, and with -r each folder's tree. An operand that
// cannot go in is refused; the list itself is left out, and listNamed says that it was named.
// The sub-folders that a folder without -r leaves out go to skipped.
std::vector<Part> partsOfOperands(const Options &options, FileSystem &fs, const NewList &list,
                                  const Refusal &refuse, bool &listNamed,
                                  std::vector<QByteArray> &skipped)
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
    const QString treeNeedsMd5sum =
        QStringLiteral("in a sub-folder of the list's folder %1: a Quorvid list keeps only "
                       "bare names; --md5sum writes the list of a whole tree")
            .arg(QString::fromLocal8Bit(shownFolder));
    const QString folderNeedsMd5sum =
        QStringLiteral("not the list's folder %1: a Quorvid list keeps only bare names; "
                       "--md5sum writes the list of a whole tree")
            .arg(QString::fromLocal8Bit(shownFolder));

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

    std::vector<Part> parts;
    auto files = [&]() -> std::vector<QByteArray> & {
        if (parts.empty() || parts.back().tree)
            parts.emplace_back();
        return parts.back().files;
    };
    listNamed = false;
    for (const QByteArray &operand : options.operands) {
        FileSystem::Status info;
        if (const int rc = fs.pathStatus(operand, info); rc != 0) {
            refuse(operand, systemWords(-rc));
            continue;
        }
        const FileIdentity identity = identityOf(info);
        if (info.folder && options.recursive && options.md5sum) {
            parts.push_back({{}, Tree{operand, info, namePrefixOf(fs, list, operand, info)}});
            continue;
        }
        if (info.folder && options.recursive) {
            // Our format takes a tree only when all its files lie in the list's folder itself.
            if (!(identity == *list.folderId)) {
                refuse(operand, folderNeedsMd5sum);
                continue;
            }
            FolderTree::Events events;
            events.unreadable = [&](const QByteArray &path, int error) {
                refuse(path, systemWords(error));
            };
            events.withoutText = [&](const QByteArray &path) { refuse(path, NoUtf8Name); };
            FolderTree tree(fs, operand, info, {options.followLinks, options.oneFileSystem},
                            events);
            FolderTree::File file;
            while (tree.next(file)) {
                if (nameStart(file.path) != file.nameStart) {
                    refuse(file.path, treeNeedsMd5sum);
                    break; // one is enough to tell
                }
                if (!(list.selfId && *list.selfId == FileIdentity{file.device, file.node}) &&
                    !isSideFile(list, file.path))
                    files().push_back(std::move(file.path));
            }
            continue;
        }
        if (info.folder) {
            if (!options.md5sum && !(identity == *list.folderId)) {
                const bool inListFolder = identityOf(fs, operand + "/..") == list.folderId;
                refuse(operand, inListFolder ? subFolder : elsewhere);
                continue;
            }
            int error = 0;
            std::vector<QByteArray> withoutText;
            for (QByteArray &path :
                 regularFilesIn(fs, operand, list.selfId, error, withoutText, skipped)) {
                // Nor its side files: a temporary of a save, the copy an unfinished one left.
                if (isSideFile(list, path))
                    continue;
                files().push_back(std::move(path));
            }
            for (const QByteArray &name : withoutText)
                refuse(operand + '/' + name, NoUtf8Name);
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
        files().push_back(operand);
    }
    return parts;
}

// One notice for the sub-folders that folders without -r left out: how many, and the first.
QByteArray skippedNotice(const std::vector<QByteArray> &skipped, bool md5sum)
{
    constexpr size_t Named = 5;
    QByteArray text = QByteArray::number(qsizetype(skipped.size())) +
                      (skipped.size() == 1 ? " sub-folder" : " sub-folders") + " left out, which " +
                      (md5sum ? "-r" : "--md5sum -r") + " takes in: ";
    for (size_t i = 0; i < std::min(skipped.size(), Named); ++i)
        text += (i ? ", " : "") + shownPath(skipped[i]);
    if (skipped.size() > Named)
        text += " and " + QByteArray::number(qsizetype(skipped.size() - Named)) + " more";
    return text;
}

// Where the list goes while it is made: standard output as it comes, or the list's file, which
// takes the list's place only once it is whole.
class ListOutput
{
public:
    explicit ListOutput(const NewList &list)
    {
        if (!list.toOutput)
            m_file.emplace(list.path, m_fs);
        g_unfinished = m_file ? &m_file->temporaryPath() : nullptr;
    }
    ~ListOutput() { g_unfinished = nullptr; }

    void write(const QByteArray &text)
    {
        if (m_file)
            m_file->write(text);
        else
            writeOut(text);
    }
    void commit()
    {
        if (!m_file)
            return;
        const Interrupts::WritingGuard writing;
        g_unfinished = nullptr;
        m_file->commit();
    }

    // The temporary that a signal must not leave behind, while the list is made.
    static inline std::atomic<const QByteArray *> g_unfinished{nullptr};

private:
    CommandLineFileSystem m_fs;
    std::optional<TextFileWriter> m_file;
};

// Files go into the list in batches: digested, then written out, so that a tree of millions of
// files takes no more memory than a batch does.
constexpr size_t BatchFiles = 16384;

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
    bool anyWritten = false; // to standard output, before a refusal
    const auto notWritten = [&] {
        message(list.path,
                anyWritten ? QByteArrayLiteral("incomplete") : QByteArrayLiteral("not written"));
        return 2;
    };

    bool listNamed = false;
    std::vector<QByteArray> skipped;
    const std::vector<Part> parts = partsOfOperands(options, fs, list, refuse, listNamed, skipped);
    if (failed)
        return notWritten();
    if (listNamed && !options.quiet)
        message(list.path,
                QByteArrayLiteral("left out of itself: a list never holds its own fingerprint"));
    if (!skipped.empty() && !options.quiet)
        message(skippedNotice(skipped, options.md5sum));

    // The totals of the progress line are known ahead unless a tree is walked as it goes.
    qint64 files = 0;
    qint64 bytes = 0;
    for (const Part &part : parts) {
        if (part.tree) {
            files = bytes = -1;
            break;
        }
        files += qint64(part.files.size());
        if (progressShown(options)) {
            for (const QByteArray &path : part.files)
                bytes += fileSizeOf(path);
        }
    }

    qint64 count = 0;
    try {
        ListOutput output(list);
        DigestRuns digest(options, files, bytes);
        std::vector<QByteArray> paths;
        std::vector<QByteArray> names; // md5sum's, where they are not the paths
        auto flush = [&] {
            std::vector<TMD5Digest> digests(paths.size());
            digest.digest(paths, [&](qsizetype i, const FileDigest &result) {
                endOnShortage(paths[size_t(i)], result);
                if (result.fault == FileDigest::Fault::None)
                    digests[size_t(i)] = result.digest;
                else
                    refuse(paths[size_t(i)],
                           verdictReason(faultVerdict(result.fault), result.systemError));
            });
            // After a refusal nothing more is written: the list will not be.
            if (!failed) {
                if (options.md5sum) {
                    QByteArray text;
                    for (size_t i = 0; i < paths.size(); ++i)
                        text += md5sumLine(digests[i], names.empty() ? paths[i] : names[i],
                                           options.tag, options.zero);
                    output.write(text);
                    anyWritten = list.toOutput;
                } else {
                    ListRows rows;
                    rows.reserve(qsizetype(paths.size()));
                    for (size_t i = 0; i < paths.size(); ++i)
                        rows.append({}, FingerprintText(digests[i]), paths[i]);
                    output.write(ListFileText(rows));
                    anyWritten = list.toOutput;
                }
            }
            count += qint64(paths.size());
            paths.clear();
            names.clear();
        };

        for (const Part &part : parts) {
            if (!part.tree) {
                for (const QByteArray &path : part.files) {
                    paths.push_back(path);
                    if (paths.size() == BatchFiles)
                        flush();
                }
                continue;
            }
            if (!paths.empty())
                flush(); // the names of a tree's batch are its own
            const Tree &top = *part.tree;
            FolderTree::Events events;
            events.unreadable = [&](const QByteArray &path, int error) {
                refuse(path, systemWords(error));
            };
            events.withoutText = [&](const QByteArray &path) { refuse(path, NoUtf8Name); };
            events.loop = [&](const QByteArray &folder) {
                if (!options.quiet)
                    message(folder, QStringLiteral("left out: a folder above it again"));
            };
            events.otherFileSystem = [&](const QByteArray &folder) {
                if (!options.quiet)
                    message(folder, QStringLiteral("left out: on another file system (-x)"));
            };
            FolderTree tree(fs, top.path, top.status, {options.followLinks, options.oneFileSystem},
                            events);
            FolderTree::File file;
            while (tree.next(file)) {
                if (list.selfId && *list.selfId == FileIdentity{file.device, file.node})
                    continue;
                // The side files of the list lie beside it, in the top folder.
                if (top.namePrefix.isEmpty() && nameStart(file.path) == file.nameStart &&
                    isSideFile(list, file.path))
                    continue;
                names.push_back(top.namePrefix + file.path.mid(file.nameStart));
                paths.push_back(std::move(file.path));
                if (paths.size() == BatchFiles)
                    flush();
            }
            if (!paths.empty())
                flush();
        }
        if (!paths.empty())
            flush();
        if (failed)
            return notWritten();
        output.commit();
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
                                   copies.front() +
                                   " (delete that file once you no longer need it)");
        else if (copies.size() > 1)
            message(list.path, "earlier saves of this list did not finish; the list as it was "
                               "before each of them is still in " +
                                   copies.join(", ") +
                                   " (delete those files once you no longer need them)");
    }
    if (!options.quiet) {
        const QByteArray summary = QByteArray::number(count) + (count == 1 ? " file" : " files") +
                                   " in " + shownPath(list.path) + '\n';
        writeError(summary);
    }
    return 0;
}

void removeUnfinishedList()
{
    if (const QByteArray *path = ListOutput::g_unfinished.load(); path && !path->isEmpty())
        systemFileSystem().remove(*path);
}
