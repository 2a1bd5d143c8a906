/*
 * Turns paths into the form shown to the user, which result lines then escape where needed.
 */
#include "check/ShownName.h"

#include "check/Md5sumList.h"

QByteArray shownPath(const QByteArray &path, PathStyle style)
{
    if (style == PathStyle::Posix)
        return path;
    QByteArray text = isUtf8(path) ? path : textOfPath(path).toUtf8();
    text.replace('/', '\\');
    return text;
}

QByteArray nameLine(QByteArrayView head, const QByteArray &name, bool zero, PathStyle style)
{
    const QByteArray shown = shownPath(name, style);
    // Windows tests for line breaks alone, as the backslashes just put in would otherwise mark
    // nearly every path.
    const bool escaped =
        !zero && (style == PathStyle::Posix ? needsEscaping(shown)
                                            : shown.contains('\n') || shown.contains('\r'));
    return markedLine(head, shown, escaped);
}
