#pragma once

#include "digest/MD5.h"
#include "fingerprints/Fingerprints.h"

#include <QByteArray>

#include <optional>

// The fingerprint text of the file at path, or nothing when the file could not be read in full:
// a digest of one file by the component on its own, to hold what the batch pass writes against.
inline std::optional<QByteArray> ReferenceFingerprint(const QByteArray &path)
{
    TMD5Digest digest{};
    TMD5 md5;
    md5.InputType = SourceFile;
    md5.InputFilePath = path;
    md5.OutputDigest = &digest;
    if (!md5.ComputeDigest())
        return std::nullopt;
    return FingerprintText(digest);
}
