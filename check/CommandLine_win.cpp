/*
 * Sets the standard streams to binary, then takes the arguments as UTF-8 from the wide command
 * line, or from argv if that cannot be split.
 */
#include "check/CommandLine.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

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
    // Each argument is copied before LocalFree releases the block that holds them.
    QList<QByteArray> arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]).toUtf8());
    ::LocalFree(wide);
    return arguments;
}
