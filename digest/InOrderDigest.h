#pragma once

#include "digest/MD5Batch.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

using ResultDone = std::function<void(qsizetype, const FileDigest &)>;

// A thread of the pass could not start (no memory for its stack, a limit on threads).
class ThreadShortage : public std::runtime_error
{
public:
    ThreadShortage(int wanted, int started, int error);
};

// How digestInOrder runs.
struct DigestOptions
{
    int threads = 1;              // at most this many threads
    bool threadsRequired = false; // a thread that cannot start is an error (ThreadShortage)
    // Called on the calling thread about every interval milliseconds while it waits for
    // results; none: nothing waits for progress.
    std::function<void()> waiting;
    int interval = 100;
    std::atomic<qint64> *bytesRead = nullptr; // every byte read is added to it, when given
    MD5Batch::Engine engine = MD5Batch::Engine::Automatic;
    // The account that the run's passes count their descriptors in; the process's when null.
    DescriptorAccount *descriptors = nullptr;
};

// Digests paths on up to options.threads threads, each with its own batch pass, and calls
// done(i, result) on the calling thread for i = 0, 1, ... in order, as soon as files 0 to i are
// finished. An exception from a callback ends the pass once the running files are done, and is
// thrown on.
//
// The files are shared out in consecutive runs, each large enough to fill a pass's lanes where
// there are files enough, so that no thread hashes a register's worth of files one by one; with
// few files, fewer threads take more of them each. One thread takes them all in one pass; with
// nothing waiting for progress, that thread is the calling one.
//
// When a thread cannot start, the pass goes on with those that did (with the calling thread's
// when none did), unless threadsRequired.
void digestInOrder(const std::vector<QByteArray> &paths, const ResultDone &done,
                   const DigestOptions &options);

// How digestInOrder shares count files out to at most threads threads whose passes hash
// vectorWidth lanes a register (1: the scalar pass): the files a run takes, and how many threads
// are worth starting.
struct FileRuns
{
    qsizetype length = 1;
    int threads = 1;
};
FileRuns fileRuns(qsizetype count, int threads, int vectorWidth);

