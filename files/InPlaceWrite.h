#pragma once

#include "files/WriteStrategy.h"

// Rewrites a regular file in place, so that its other links, owner, group and mode stay. The
// text is gathered in memory. Before an old byte changes, the old text is copied to a side file
// beside the target (SideFiles::Kind::Copy), which is the user's alone until it has the file's
// group and then no more readable to others than the file, and put on disk; and the new size is
// reserved (or, where the file system cannot reserve, the bytes past the old end are written
// first). A failure then puts the old text back; should that fail too, the copy stays and the
// failure says where it is (SaveNotUndone). The copy goes once the new text is on disk, so a
// crash at any moment leaves the old text, the new text, or the old text in the copy. Where the
// folder cannot take the copy, the old text is kept in memory to be put back after a failure,
// but a crash midway leaves a mixed file.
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
    int makeCopy(int from);
    int copyOldText(int from, int to, qint64 &copied);
    void readOldText(int from);
    void makeRoom(qint64 size);
    bool undo();
    bool putOldTextBack();
    bool writeBack(int to);
    void dropCopy();

    int m_fd;
    QByteArray m_buffer; // grows to hold the whole text
    qsizetype m_used = 0;
    qint64 m_oldSize;
    unsigned m_oldMode;
    unsigned m_oldGroup;
    bool m_folderTakesCopy;
    int m_copyFd = -1;          // the copy of the old text, held (and locked) while it is needed
    QByteArray m_copyTemp;      // its temporary name while it is written
    QByteArray m_copyPath;      // its own name once it is whole and on disk
    QByteArray m_oldText;       // the old text, where no copy could be made
    bool m_oldTextKept = false; // in m_copyPath or m_oldText
    bool m_grown = false;       // the file may have grown past its old end
    bool m_tailWritten = false; // the bytes past the old end went first (no reservation)
    bool m_overwritten = false; // an old byte may have changed
};
