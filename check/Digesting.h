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

// Whether the options ask for a progress line and standard error is a terminal to show it.
bool progressShown(const Options &options);

// The size of the regular file at path; 0 for anything else.
qint64 fileSizeOf(const QByteArray &path);

// Digests files in order, in one or more runs, with the threads the options ask for, and a
// progress line over all the runs when progressShown(); done(i, result) for each file of a run.
// The line counts the bytes as they are read, so that it moves within a large file too.
class DigestRuns
{
public:
    // files and bytes: what all the runs together digest, for the progress line.
    DigestRuns(const Options &options, qint64 files, qint64 bytes);
    DigestRuns(const DigestRuns &) = delete;
    DigestRuns &operator=(const DigestRuns &) = delete;

    void digest(const std::vector<QByteArray> &paths, const ResultDone &done);

private:
    const bool m_shown;
    Progress m_progress;
    qint64 m_filesDone = 0;
    std::atomic<qint64> m_bytesRead{0};
    DigestOptions m_digest;
};

// One run over paths, measured first when the progress line is shown.
void digestWithProgress(const Options &options, const std::vector<QByteArray> &paths,
                        const ResultDone &done);
