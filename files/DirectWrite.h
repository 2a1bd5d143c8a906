#pragma once

#include "files/WriteStrategy.h"

// A device or FIFO cannot be replaced by renaming: it takes the text as it comes.
class DirectWrite final : public StreamedWrite
{
public:
    DirectWrite(FileSystem &fs, const QByteArray &target, int fd) : StreamedWrite(fs, target, fd) {}

    void commit() override;
};
