#include "platform/ProgramPath.h"

#include <limits.h>
#include <unistd.h>

QByteArray programFilePath()
{
    // readlink does not terminate the text and cuts a path that does not fit.
    QByteArray buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0)
        return {};
    buffer.truncate(n);
    return buffer;
}
