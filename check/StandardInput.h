#pragma once

#include "platform/ForwardingFileSystem.h"

// The file system of the command line: the list "-" is standard input, as for md5sum. Reading it
// reads a duplicate of descriptor 0, so closing the list leaves standard input open; everything
// else goes to the machine's file system unchanged.
class CommandLineFileSystem final : public ForwardingFileSystem
{
public:
    CommandLineFileSystem() : ForwardingFileSystem(systemFileSystem()) {}

    static bool isStandardStream(const QByteArray &path) { return path == "-"; }

    int openForReading(const QByteArray &path) override;
    int openAwaitingWriter(const QByteArray &path) override;
};
