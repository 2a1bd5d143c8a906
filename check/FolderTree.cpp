/*
 * Walks a folder's tree depth first and hands out one regular file per call, using a stack of
 * sorted levels instead of recursion. The constructor already lists the top folder, so events can
 * fire before the first next(). From then on next() takes entries from the deepest level, and
 * enter() pushes a new level whenever a folder comes up. A folder that is passed over is reported
 * through its event, if one is set, and the walk goes on with the entry after it.
 */
#include "check/FolderTree.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A folder sorts as its name with "/" after it, so that the files come out in the byte order
// of their whole paths: "a-b" before "a/c", "a/c" before "a0".
int byteAt(const QByteArray &name, bool folder, qsizetype i)
{
    // Unsigned, so that bytes from 0x80 up sort after ASCII, as memcmp orders them in the common
    // part.
    if (i < name.size())
        return static_cast<unsigned char>(name[i]);
    // The end of a name is -1, below every byte: file "a" comes before file "ab", but folder "a"
    // counts as "a/" and comes after "a.txt", since '.' is 46 and '/' is 47.
    return i == name.size() && folder ? '/' : -1;
}

} // namespace

FolderTree::FolderTree(FileSystem &fs, const QByteArray &top, const FileSystem::Status &status,
                       Walk walk, Events events)
    : m_fs(fs), m_walk(walk), m_events(std::move(events)), m_topDevice(status.device)
{
    const QByteArray prefix = nameStart(top) == top.size() ? top : top + '/';
    m_topLength = prefix.size();
    enter(prefix, status.device, status.node);
}

void FolderTree::enter(const QByteArray &path, quint64 device, quint64 node)
{
    const auto detail = m_walk.followLinks ? FileSystem::EntryDetail::WithStatus
                                           : FileSystem::EntryDetail::WithOwnStatus;
    if (const int rc = m_fs.listFolder(path, m_listing, detail); rc < 0) {
        if (m_events.unreadable)
            m_events.unreadable(path.left(path.size() - 1), -rc);
        // No level is pushed, so next() carries on in the folder above, or returns false at once
        // if this was the top.
        return;
    }
    Level level;
    level.path = path;
    level.device = device;
    level.node = node;
    level.entries.reserve(m_listing.size());
    for (FileSystem::FolderEntry &listed : m_listing) {
        if (listed.statusError == EILSEQ) {
            if (m_events.withoutText)
                m_events.withoutText(path + listed.name);
            continue;
        }
        // Gone since the folder was read, or a link to nothing: no file either way.
        if (listed.statusError == ENOENT)
            continue;
        if (listed.statusError != 0) {
            if (m_events.unreadable)
                m_events.unreadable(path + listed.name, listed.statusError);
            continue;
        }
        const FileSystem::Status &status = listed.status;
        if (status.symbolicLink || !(status.regular || status.folder))
            continue;
        level.entries.push_back(
            {std::move(listed.name), status.size, status.device, status.node, status.folder});
    }
    m_listing.clear();
    std::sort(level.entries.begin(), level.entries.end(), [](const Entry &a, const Entry &b) {
        const qsizetype common = std::min(a.name.size(), b.name.size());
        if (const int c = std::memcmp(a.name.constData(), b.name.constData(), size_t(common)))
            return c < 0;
        for (qsizetype i = common;; ++i) {
            const int x = byteAt(a.name, a.folder, i);
            const int y = byteAt(b.name, b.folder, i);
            if (x != y)
                return x < y;
            // Both names ended together: equal entries must compare as not less, and the loop has
            // no other end for them.
            if (x < 0)
                return false;
        }
    });
    m_levels.push_back(std::move(level));
}

bool FolderTree::next(File &file)
{
    while (!m_levels.empty()) {
        Level &level = m_levels.back();
        // A level stays on the stack until its last entry's subtree is done, so m_levels is
        // exactly the chain of folders above the current entry, which the loop check relies on.
        if (level.next == level.entries.size()) {
            m_levels.pop_back();
            continue;
        }
        Entry &entry = level.entries[level.next++];
        QByteArray path = level.path + entry.name;
        entry.name = QByteArray(); // what has been handed on is not held
        if (!entry.folder) {
            file.path = std::move(path);
            file.nameStart = m_topLength;
            file.size = entry.size;
            file.device = entry.device;
            file.node = entry.node;
            return true;
        }
        if (m_walk.oneFileSystem && entry.device != m_topDevice) {
            if (m_events.otherFileSystem)
                m_events.otherFileSystem(path);
            continue;
        }
        const bool loop = std::any_of(m_levels.begin(), m_levels.end(), [&](const Level &above) {
            return above.device == entry.device && above.node == entry.node;
        });
        if (loop) {
            if (m_events.loop)
                m_events.loop(path);
            continue;
        }
        // The push in enter() may move the levels, so level and entry must not be used after this
        // call; device and node go by value.
        enter(path + '/', entry.device, entry.node);
    }
    return false;
}
