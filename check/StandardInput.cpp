/*
 * Opens a duplicate of standard input for the path "-" and hands other paths to the wrapped file
 * system.
 */
#include "check/StandardInput.h"

#include "platform/CommandLine.h"

int CommandLineFileSystem::openForReading(const QByteArray &path)
{
    return isStandardStream(path) ? duplicateOfStandardInput() : inner().openForReading(path);
}

int CommandLineFileSystem::openAwaitingWriter(const QByteArray &path)
{
    return isStandardStream(path) ? duplicateOfStandardInput() : inner().openAwaitingWriter(path);
}
