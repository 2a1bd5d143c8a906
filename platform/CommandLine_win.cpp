#include "platform/CommandLine.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

void flushBeforeStop(void (*clearLine)())
{
    // Windows runs the Ctrl-C handler on a thread of its own, while the others go on.
    clearLine();
    std::fflush(stdout);
}

int duplicateOfStandardInput()
{
    const int fd = ::_dup(0);
    if (fd < 0)
        return -errno;
    ::_setmode(fd, _O_BINARY);
    return fd;
}

QList<QByteArray> commandLineArguments(int argc, char **argv)
{
    for (FILE *stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);

    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        QList<QByteArray> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.append(QByteArray(argv[i]));
        return arguments;
    }
    QList<QByteArray> arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]).toUtf8());
    ::LocalFree(wide);
    return arguments;
}
