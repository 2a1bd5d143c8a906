/*
 * Turns the outcome of digesting one file into a verdict, and a verdict into words. Both
 * verdictOf() overloads let a failed read decide first, through faultVerdict(), and only then
 * compare, one the fingerprint text and the other the digest bytes. verdictReason() and
 * verdictTip() word the same verdicts in the present and the past tense, so a new verdict needs a
 * case in both.
 */
#include "fingerprints/Verdict.h"

#include "platform/SystemError.h"
#include "fingerprints/FingerprintText.h"

QString verdictReason(RowVerdict verdict, int systemError)
{
    // Without a default label a compiler can warn about a verdict that has no case here.
    switch (verdict) {
    case RowVerdict::Ok:
        return {};
    case RowVerdict::Changed:
        return QStringLiteral("the file has changed");
    case RowVerdict::Missing:
        return QStringLiteral("the file is missing");
    case RowVerdict::Unreadable:
        return QStringLiteral("the file cannot be read: %1")
            .arg(systemErrorText(systemError));
    case RowVerdict::NotRegular:
        return QStringLiteral("not a regular file");
    case RowVerdict::NoFingerprint:
        return QStringLiteral("the row has no fingerprint");
    }
    return {};
}

QString verdictTip(RowVerdict verdict, int systemError)
{
    QString found;
    switch (verdict) {
    case RowVerdict::Ok:
        return {};
    case RowVerdict::Changed:
        found = QStringLiteral("the file had changed");
        break;
    case RowVerdict::Missing:
        found = QStringLiteral("the file was missing");
        break;
    case RowVerdict::Unreadable:
        found = QStringLiteral("the file could not be read: %1")
                    .arg(systemErrorText(systemError));
        break;
    case RowVerdict::NotRegular:
        found = QStringLiteral("it was not a regular file");
        break;
    case RowVerdict::NoFingerprint:
        found = QStringLiteral("the row had no fingerprint");
        break;
    }
    // Ok has returned above, so a matching row does not get the bare prefix as its tip.
    return QStringLiteral("At the last Verify: ") + found;
}

RowVerdict faultVerdict(FileDigest::Fault fault)
{
    switch (fault) {
    case FileDigest::Fault::None:
        // Goes on to the Ok at the end, which here means only that the file was read, not that it
        // matches.
        break;
    case FileDigest::Fault::Missing:
        return RowVerdict::Missing;
    case FileDigest::Fault::NotRegular:
        return RowVerdict::NotRegular;
    case FileDigest::Fault::Unreadable:
        return RowVerdict::Unreadable;
    }
    return RowVerdict::Ok;
}

RowVerdict verdictOf(const FileDigest &file, const QByteArray &fingerprint)
{
    if (!file.ok())
        return faultVerdict(file.fault);
    // Asked after the fault, so a missing file with an empty cell is Missing. Without this test
    // the empty cell would differ from the 47 characters and count as Changed.
    if (fingerprint.isEmpty())
        return RowVerdict::NoFingerprint;
    // QByteArray's == compares length and bytes: case counts and nothing is trimmed.
    return FingerprintText(file.digest) == fingerprint ? RowVerdict::Ok : RowVerdict::Changed;
}

RowVerdict verdictOf(const FileDigest &file, const TMD5Digest &expected)
{
    if (!file.ok())
        return faultVerdict(file.fault);
    return file.digest == expected ? RowVerdict::Ok : RowVerdict::Changed;
}
