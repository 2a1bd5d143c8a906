#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>

// The files a save keeps beside its target: the temporary that takes the new text, and the copy
// of the old text while a rewrite in place changes it. Both lie in the target's folder (a rename
// does not cross file systems) under hidden names derived from the target's.
namespace SideFiles {

inline constexpr char NewSuffix[] = ".quorvid-new"; // a temporary with the new text
inline constexpr char OldSuffix[] = ".quorvid-old"; // the copy of the old text

// The hidden name beside target that ends in suffix: ".NAME" + suffix. A name too long for that
// keeps its start and a hash of the whole, so two long names do not share their hidden files.
QByteArray hiddenName(const QByteArray &target, const char *suffix);

// A file that a save left behind and that no running save holds: the holder keeps it locked.
bool isLeftover(FileSystem &fs, const QByteArray &path);

// Removes what a save of target that did not finish left beside it, unless a running save holds
// it.
void removeLeftovers(FileSystem &fs, const QByteArray &target);

// Opens a new temporary beside target, unnamed where the file system allows (name stays empty)
// and locked while it is written. Returns the descriptor or -errno.
int openTemporary(FileSystem &fs, const QByteArray &target, QByteArray &name);

// Gives the unnamed temporary fd a fresh name beside target, for a rename to move. Returns zero
// or -errno.
int nameUnnamed(FileSystem &fs, const QByteArray &target, int fd, QByteArray &name);

// Puts the names in target's folder on disk; zero or -errno.
int syncFolderOf(FileSystem &fs, const QByteArray &target);

} // namespace SideFiles

// The hidden file beside path (its links resolved) in which a rewrite in place keeps the old
// text until the new text is on disk: ".NAME.quorvid-old".
QByteArray siblingCopyPath(const QByteArray &path);

// The copy of the old text that a save in place of the file at path left behind when it did not
// finish (a crash, a kill), or empty when there is none or a save is still writing it.
QByteArray unfinishedSaveCopy(const QByteArray &path, FileSystem &fs);
