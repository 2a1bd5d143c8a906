#pragma once

#include "files/WriteStrategy.h"

// The new text goes to a temporary file beside the target (unnamed where the file system
// allows), which takes the target's place only when all of it is written and on disk. A
// ReplaceWrite that goes without committing leaves no temporary behind.
class ReplaceWrite final : public StreamedWrite
{
public:
    // Opens the temporary with the permission bits mode (less the umask): those of a new file
    // for a new one, the user's alone before it takes over an existing file's group and mode.
    // Throws EInOutError when it cannot.
    ReplaceWrite(FileSystem &fs, const QByteArray &target, unsigned mode);
    ~ReplaceWrite() override;

    // Gives the temporary what a replaced file keeps of target: its group, then its mode. False
    // when the group cannot be given, so that replacing would change more than the bytes.
    bool takeOver(const FileSystem::Status &target);

    void commit() override;
    const QByteArray &temporaryPath() const override { return m_tempPath; }

private:
    QByteArray m_tempPath; // a temporary's name while it has one
};
