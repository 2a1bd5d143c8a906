#include "platform/ProgramPath.h"

#include <cerrno>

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

QByteArray absolutePath(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/'))
        return path;
    // getcwd gives ERANGE while the buffer is too small for the folder's path.
    QByteArray folder(PATH_MAX, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return path; // the folder is gone or may not be read: the path works as it stands
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qstrlen(folder.constData()));
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + path;
}
