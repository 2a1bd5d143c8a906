#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

// The files a save keeps beside its target: temporaries (the new text on its way, a copy being
// written) and the copy of the old text while a rewrite in place changes it. They lie in the
// target's folder (a rename does not cross file systems) under hidden names that start with the
// target's and end in a part nobody can guess, and each is created exclusively, so that no one
// else can take or plant one. The folder may be shared (one with the sticky bit that everyone
// writes, a group's): a file there is trusted as ours only when it is a regular file under one of
// our names, not a link, with no other name, and owned by the user.
namespace SideFiles {

enum class Kind {
    Temporary, // ".NAME.quorvid-new.XXXXXXXXXXXX": what a save was writing; useless once it ends
    Copy,      // ".NAME.quorvid-old.XXXXXXXXXXXX": the whole old text of an unfinished rewrite
};

// The start that every name of kind beside target has: ".NAME.quorvid-new" or
// ".NAME.quorvid-old", with target's folder. A name too long for that keeps its start and a hash
// of the whole, so two long names do not share their side files.
QByteArray namePrefix(const QByteArray &target, Kind kind);

// True when the bare name is one of kind for the target whose bare prefix is given: the prefix
// alone (as older versions named them) or with a dot and the unpredictable part.
bool isNameOf(const QByteArray &name, const QByteArray &barePrefix);

// Creates a temporary beside target, for writing, unnamed where the file system allows (name
// stays empty). It has the permission bits mode (less the umask) from its first moment: for the
// side file of an existing file 0600, nobody's but the user's. It is locked while it is written,
// so that no other save takes it for a leftover. Returns the descriptor or -errno.
int createTemporary(FileSystem &fs, const QByteArray &target, unsigned mode, QByteArray &name);

// True when the bare name is that of a side file of target, of either kind.
bool isSideFileName(const QByteArray &target, const QByteArray &name);

// Gives the temporary fd (named name, or unnamed when name is empty) a fresh name of kind beside
// target, and sets name to it. Returns zero or -errno.
int giveName(FileSystem &fs, const QByteArray &target, Kind kind, int fd, QByteArray &name);

// The side files of kind beside target that saves left behind: trusted as ours (see above; with
// alsoOwner, a file of that user counts as ours too) and held by no running save.
QByteArrayList leftovers(FileSystem &fs, const QByteArray &target, Kind kind,
                         std::optional<unsigned> alsoOwner = std::nullopt);

// Removes the temporaries that saves of target left behind. Copies stay: each holds a whole old
// text that may be the only one.
void removeLeftoverTemporaries(FileSystem &fs, const QByteArray &target);

// Opens the side file path for reading, as itself: a link or a file that does not look like one
// of ours (not regular, more than one name, another owner than the user or alsoOwner) is refused
// with -EPERM. Returns the descriptor or -errno.
int openOurs(FileSystem &fs, const QByteArray &path, std::optional<unsigned> alsoOwner = {});

// Puts the names in target's folder on disk; zero or -errno.
int syncFolderOf(FileSystem &fs, const QByteArray &target);

} // namespace SideFiles

// The copies of the old text that saves in place of the file at path left behind when they did
// not finish (a crash, a kill, an undo that failed), in the order of their names; empty when there
// is none. A copy stays until the user restores or removes it.
QByteArrayList unfinishedSaveCopies(const QByteArray &path, FileSystem &fs);
