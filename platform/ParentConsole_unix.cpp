/*
 * Writes the bytes unchanged to stdout or stderr and flushes them at once.
 */
#include "platform/ParentConsole.h"

#include <cstdio>

void writeForStarter(StarterStream stream, QByteArrayView text)
{
    std::FILE *file = stream == StarterStream::Output ? stdout : stderr;
    std::fwrite(text.data(), 1, size_t(text.size()), file);
    std::fflush(file);
}
