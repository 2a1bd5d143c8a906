/*
 * Answers nullopt whatever is asked, so the caller must read the file itself.
 */
#include "platform/ProfileFunction.h"

std::optional<QByteArray> systemProfileString(const QByteArray &, const char *, const char *,
                                              const QByteArray &, int)
{
    return std::nullopt;
}
