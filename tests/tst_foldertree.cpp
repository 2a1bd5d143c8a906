/*
 * Tests which files a walk through a folder tree yields, in what order, and which folders it
 * reports without entering. A helper runs FolderTree to its end on a given FileSystem and records
 * files and events side by side. One test compares a real tree with the output of find; the other
 * wraps the file system in layers that make a listing fail and let a folder appear to be on
 * another device.
 */
#include "check/FolderTree.h"
#include "platform/ForwardingFileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The files carry full paths, so they can be compared with find's output; the events carry paths
// below the top, so expected texts need no temporary folder name.
struct Walked
{
    QByteArrayList files;
    QByteArrayList events;
};

Walked walk(FileSystem &fs, const QByteArray &top, FolderTree::Walk how)
{
    // Declared before the tree, whose callbacks append to it by reference while next() runs.
    Walked walked;
    // Events name their paths below the top.
    const auto below = [&](const QByteArray &path) { return path.mid(top.size() + 1); };
    FileSystem::Status status;
    // qFatal ends the whole test program, as a missing top means that the set-up failed and no
    // result would mean anything.
    if (fs.pathStatus(top, status) != 0)
        qFatal("no folder %s", top.constData());
    FolderTree::Events events;
    events.unreadable = [&](const QByteArray &path, int error) {
        walked.events << "unreadable " + below(path) + ": " + QByteArray::number(error);
    };
    events.loop = [&](const QByteArray &path) { walked.events << "loop " + below(path); };
    events.otherFileSystem = [&](const QByteArray &path) {
        walked.events << "mount " + below(path);
    };
    FolderTree tree(fs, top, status, how, events);
    FolderTree::File file;
    while (tree.next(file)) {
        // nameStart is the offset just behind the top and its slash. A wrong offset is recorded as
        // an event, so it fails the comparison of events in the calling test.
        if (file.path.left(file.nameStart) != top + '/')
            walked.events << "wrong top: " + file.path;
        walked.files << file.path;
    }
    return walked;
}

#ifndef Q_OS_WIN
// What find lists: its regular files, in the byte order of their paths.
QByteArrayList found(const QStringList &arguments)
{
    // The folder is handed over as an argument and reaches find through "$@", so blanks in it need
    // no quoting; the extra "sh" only fills $0. The list is separated by NULs because one name
    // contains a newline, and LC_ALL=C makes sort compare bytes.
    QProcess find;
    // Messages such as find's report of a loop go to the test's own error output and stay out of
    // the list parsed below.
    find.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    find.start(QStringLiteral("sh"),
               QStringList{QStringLiteral("-c"),
                           QStringLiteral("find \"$@\" -type f -print0 | LC_ALL=C sort -z"),
                           QStringLiteral("sh")} +
                   arguments);
    if (!find.waitForFinished(60000))
        qFatal("find did not end");
    QByteArrayList files = find.readAllStandardOutput().split('\0');
    files.removeLast(); // after the last NUL
    return files;
}
#endif

} // namespace

class TestFolderTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsWhatFindLists_data();
    void listsWhatFindLists();
    void foldersItCannotEnter_data();
    void foldersItCannotEnter();

private:
    QTemporaryDir m_dir;
    // Set by initTestCase, which Qt Test runs once before the other tests. It stays empty on
    // Windows, where the test that uses it is skipped.
    QByteArray m_top;
};

// Three levels below the top, names with blanks and a newline, names that sort differently as
// whole paths than as names ("a-b", "a/...", "a0"), links to a file, to a folder, to nothing and
// back up to the top, a FIFO and an empty folder.
void TestFolderTree::initTestCase()
{
    QVERIFY(m_dir.isValid());
#ifndef Q_OS_WIN
    m_top = QFile::encodeName(m_dir.path()) + "/top";
    for (const char *name : {"b file", "a-b", "a/c", "a/d/e\nf", "a/d/g h/i", "a0", "x/y/z"})
        writeFile(m_top + '/' + name, name);
    QVERIFY(QDir().mkpath(QFile::decodeName(m_top + "/empty")));
    // A relative target is resolved from the link's own folder: "../.." in a/d leads over "a" to
    // the top, which closes the loop.
    for (const auto &[target, link] : {std::pair{"a0", "link to file"},
                                       {"a", "link to folder"},
                                       {"nowhere", "dangling"},
                                       {"../..", "a/d/up"}}) {
        QCOMPARE(::symlink(target, (m_top + '/' + link).constData()), 0);
    }
    QCOMPARE(::mkfifo((m_top + "/fifo").constData(), 0600), 0);
#endif
}

void TestFolderTree::listsWhatFindLists_data()
{
    // With links followed, the loop is met twice, since "a" can also be reached through "link to
    // folder".
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<QByteArrayList>("events");
    QTest::addRow("links left out") << false << QByteArrayList{};
    // find -L says the same of the loop, on its standard error.
    QTest::addRow("links followed")
        << true << QByteArrayList{"loop a/d/up", "loop link to folder/d/up"};
}

void TestFolderTree::listsWhatFindLists()
{
#ifdef Q_OS_WIN
    QSKIP("find is a Linux program here, and the tree holds symbolic links and a FIFO");
#else
    QFETCH(bool, followLinks);
    QFETCH(QByteArrayList, events);
    const Walked walked = walk(systemFileSystem(), m_top, {followLinks, false});
    const QByteArrayList expected = followLinks
                                        ? found({QStringLiteral("-L"), QFile::decodeName(m_top)})
                                        : found({QFile::decodeName(m_top)});
    // Seven files are written by initTestCase. Without this check, a find that listed nothing
    // would agree with a walk that did the same.
    QVERIFY(expected.size() >= 7);
    QCOMPARE(walked.files, expected);
    QCOMPARE(walked.events, events);
#endif
}

void TestFolderTree::foldersItCannotEnter_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("oneFileSystem");
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArrayList>("events");
    // What is left when "a" cannot be listed. "a-b" and "a0" are its neighbours, not its contents,
    // and have to remain.
    const QByteArrayList outside{"a-b", "a0", "b file", "mounted/m", "x/y/z"};
    QTest::addRow("a folder that cannot be listed")
        << true << false << outside
        << QByteArrayList{"unreadable a: " + QByteArray::number(EACCES)};
    QTest::addRow("-x: a folder on another file system")
        << false << true << QByteArrayList{"a-b", "a/c", "a0", "b file", "mounted/m", "x/y/z"}
        << QByteArrayList{"mount a/mounted"};
    QTest::addRow("a folder on another file system, without -x")
        << false << false
        << QByteArrayList{"a-b", "a/c", "a/mounted/m", "a0", "b file", "mounted/m", "x/y/z"}
        << QByteArrayList{};
}

void TestFolderTree::foldersItCannotEnter()
{
    QFETCH(bool, unreadable);
    QFETCH(bool, oneFileSystem);
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArrayList, events);
    // A tree of its own: "mounted" stands on another device only below the top's "a".
    QTemporaryDir dir;
    const QByteArray top = QFile::encodeName(dir.path());
    for (const char *name : {"a-b", "a/c", "a/mounted/m", "a0", "b file", "mounted/m", "x/y/z"})
        writeFile(top + '/' + name, name);
    // The layers are stacked: the walk calls AMounted, which forwards to this one. Without a
    // failAt call this layer is set up to fail nothing.
    FaultyFileSystem faulty;
    // The top is listed first, "a" second.
    if (unreadable)
        faulty.failAt(FaultyFileSystem::ListFolder, EACCES, 2);
    class AMounted final : public ForwardingFileSystem
    {
    public:
        using ForwardingFileSystem::ForwardingFileSystem;
        // The changed device number is in place for every data row, so the row without -x shows
        // that it has no effect there. Only the entry listed in "a" is altered; the "mounted"
        // folder directly below the top keeps its real device and is walked even with -x.
        int listFolder(const QByteArray &folder, std::vector<FolderEntry> &entries,
                       EntryDetail detail) override
        {
            const int rc = ForwardingFileSystem::listFolder(folder, entries, detail);
            if (folder.endsWith("/a/"))
                for (FolderEntry &entry : entries)
                    if (entry.name == "mounted")
                        entry.status.device += 1;
            return rc;
        }
    } fs(faulty);
    const Walked walked = walk(fs, top, {false, oneFileSystem});
    QByteArrayList expected;
    for (const QByteArray &file : files)
        expected << top + '/' + file;
    QCOMPARE(walked.files, expected);
    QCOMPARE(walked.events, events);
}

QTEST_GUILESS_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
