/*
 * Copies the bytes of argv unchanged, leaving out the program's name.
 */
#include "check/CommandLine.h"

QList<QByteArray> commandLineArguments(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}
