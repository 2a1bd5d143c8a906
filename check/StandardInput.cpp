#include "check/StandardInput.h"

#include "check/CommandLine.h"

int CommandLineFileSystem::openForReading(const QByteArray &path)
{
    return isStandardStream(path) ? duplicateOfStandardInput() : inner().openForReading(path);
}

int CommandLineFileSystem::openAwaitingWriter(const QByteArray &path)
{
    return isStandardStream(path) ? duplicateOfStandardInput() : inner().openAwaitingWriter(path);
}
