/*
 * Cuts after the last slash: "/a/b" gives "/a/", "b" gives nothing.
 */
#include "ProgramPath.h"

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/') + 1);
}
