#pragma once

#include "check/Progress.h"
#include "digest/InOrderDigest.h"

#include <QByteArray>

#include <atomic>
#include <stdexcept>
#include <vector>

struct Options;

// A shortage of the program's own is no file's verdict: the run ends with it.
class Shortage : public std::runtime_error
{
public:
    Shortage(const QByteArray &path, int error);
};

// Throws Shortage when the file failed for want of descriptors or memory.
void endOnShortage(const QByteArray &path, const FileDigest &result);

// Digests paths in order with the threads the options ask for, and a progress line when it is
// asked for and standard error is a terminal; done(i, result) for each. The line counts the
// bytes as they are read, so that it moves within a large file too.
void digestWithProgress(const Options &options, const std::vector<QByteArray> &paths,
                        const ResultDone &done);

// The bytes of the files, for the total of a progress line that shows (else 0).
qint64 progressBytes(const Options &options, const std::vector<QByteArray> &paths);

// The same for files that come in batches, one after another under one progress line: files
// and bytes are the totals when known ahead, else -1.
class BatchDigest
{
public:
    BatchDigest(const Options &options, qint64 files, qint64 bytes);
    BatchDigest(const BatchDigest &) = delete;
    BatchDigest &operator=(const BatchDigest &) = delete;

    // done(i, result) for each of paths, i counted within the batch.
    void digest(const std::vector<QByteArray> &paths, const ResultDone &done);

private:
    const Options &m_options;
    bool m_shown;
    Progress m_progress;
    qint64 m_filesDone = 0;
    std::atomic<qint64> m_bytesRead{0};
};
