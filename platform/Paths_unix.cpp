/*
 * Looks for "/" alone; with none, -1 + 1 gives 0.
 */
#include "platform/Paths.h"

qsizetype nameStart(QByteArrayView path)
{
    return path.lastIndexOf('/') + 1;
}
