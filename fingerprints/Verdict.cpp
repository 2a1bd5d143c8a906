#include "fingerprints/Verdict.h"

#include <cstring>

QString verdictReason(RowVerdict verdict, int systemError)
{
    switch (verdict) {
    case RowVerdict::Ok:
        return {};
    case RowVerdict::Changed:
        return QStringLiteral("the file has changed");
    case RowVerdict::Missing:
        return QStringLiteral("the file is missing");
    case RowVerdict::Unreadable:
        return QStringLiteral("the file cannot be read: %1")
            .arg(QString::fromLocal8Bit(std::strerror(systemError)));
    case RowVerdict::NotRegular:
        return QStringLiteral("not a regular file");
    case RowVerdict::NoFingerprint:
        return QStringLiteral("the row has no fingerprint");
    }
    return {};
}
