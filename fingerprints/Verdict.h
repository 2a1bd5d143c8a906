#pragma once

#include "digest/MD5Batch.h"

#include <QByteArray>
#include <QString>

// What Verify found for one row, and why a row is "NOK".
enum class RowVerdict {
    Ok,            // the file's fingerprint text equals the cell byte for byte (an md5sum
                   // list's row: its digest equals the row's)
    Changed,       // the file was read, and its fingerprint differs from the cell (or the row's
                   // digest)
    Missing,       // no file of that name (or its folder is missing)
    Unreadable,    // the file could not be opened or read; systemError says why
    NotRegular,    // a folder, device, FIFO or socket
    NoFingerprint, // the file was read, but the row's Fingerprint cell is empty
};

// The reason a user reads for a verdict now: the command line's "NOK" lines. Empty for Ok.
// systemError is the errno of an Unreadable file.
QString verdictReason(RowVerdict verdict, int systemError = 0);

// The Status cell's tool tip after Verify gave verdict: what that Verify found, in words that
// stay true when the file or the row changes afterwards ("At the last Verify: the file was
// missing"). Empty for Ok.
QString verdictTip(RowVerdict verdict, int systemError = 0);

// The verdict a failure to digest a file gives, or Ok when the file was read.
RowVerdict faultVerdict(FileDigest::Fault fault);

// The verdict on a row whose file gave file and whose Fingerprint cell holds fingerprint; a file
// that cannot be read outweighs the cell.
RowVerdict verdictOf(const FileDigest &file, const QByteArray &fingerprint);

// The verdict on a row of an md5sum list whose file gave file and which holds the digest expected;
// a file that cannot be read outweighs the row.
RowVerdict verdictOf(const FileDigest &file, const TMD5Digest &expected);
