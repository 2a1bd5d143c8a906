#pragma once

#include "files/WriteStrategy.h"

// Rewrites a regular file in place, so that its other links, owner, group and mode stay. The
// text is gathered in memory; before an old byte changes, the old text is copied to a hidden
// file beside the target (siblingCopyPath) and put on disk, and the new size is reserved (or,
// where the file system cannot reserve, the bytes past the old end are written first). A failure
// then puts the old text back, and the copy goes once the new text is on disk, so a crash at any
// moment leaves the old text, the new text, or the old text in the copy. Only where the folder
// cannot take the copy does a crash midway leave a mixed file.
class InPlaceWrite final : public WriteStrategy
{
public:
    // Takes over fd, the target open for writing; status is the target's, folderTakesCopy
    // whether the user may add a name beside it.
    InPlaceWrite(FileSystem &fs, const QByteArray &target, int fd, const FileSystem::Status &status,
                 bool folderTakesCopy);
    ~InPlaceWrite() override;

    void write(const char *data, qsizetype size) override;
    void commit() override;
    bool rewritesInPlace() const override { return true; }

private:
    void keepOldText();
    int copyOldText(int from, int to, qint64 &copied);
    void makeRoom(qint64 size);
    void undo();
    bool putOldTextBack();
    void dropCopy();

    int m_fd;
    QByteArray m_buffer; // grows to hold the whole text
    qsizetype m_used = 0;
    qint64 m_oldSize;
    unsigned m_oldMode;
    bool m_folderTakesCopy;
    int m_copyFd = -1;          // the copy of the old text, held (and locked) while it is needed
    QByteArray m_copyTemp;      // its temporary name while it is written
    QByteArray m_copyPath;      // its own name once it is whole and on disk
    bool m_tailWritten = false; // the bytes past the old end went first (no reservation)
    bool m_overwritten = false; // an old byte may have changed
};
