#include "platform/CommandLine.h"

#include <QString>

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

QList<QByteArray> ProgramArguments::systemArguments(int argc, char **argv)
{
    QList<QByteArray> arguments;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]).toUtf8());
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]).toUtf8());
    ::LocalFree(wide);
    return arguments;
}

QByteArray ProgramArguments::qtArgumentOf(const QByteArray &argument)
{
    // Qt reads argv in the ANSI code page; its own options are ASCII.
    return QString::fromUtf8(argument).toLocal8Bit();
}

void useBinaryStandardStreams()
{
    for (FILE *stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);
}
