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

// Digests paths on up to threads threads, each with its own batch pass of the given engine, and
// calls done(i, result) on the calling thread for i = 0, 1, ... in order, as soon as files 0 to i
// are finished. While it waits it calls waiting() (when given) about every interval milliseconds.
// An exception from a callback ends the pass once the running files are done, and is thrown on.
//
// The files are shared out in consecutive runs, each large enough to fill a pass's lanes where
// there are files enough, so that no thread hashes a register's worth of files one by one; with
// few files, fewer threads take more of them each. One thread takes them all in one pass; with
// no waiting() to call, that thread is the calling one.
//
// When a thread cannot start, the pass goes on with those that did (with the calling thread's
// when none did), unless threadsRequired: then it throws ThreadShortage. Every byte read is added
// to bytesRead, when given.
void digestInOrder(const std::vector<QByteArray> &paths, int threads, bool threadsRequired,
                   const ResultDone &done, const std::function<void()> &waiting, int interval,
                   std::atomic<qint64> *bytesRead = nullptr,
                   MD5Batch::Engine engine = MD5Batch::Engine::Automatic);

// How digestInOrder shares count files out to at most threads threads whose passes hash
// vectorWidth lanes a register (1: the scalar pass): the files a run takes, and how many threads
// are worth starting.
struct FileRuns
{
    qsizetype length = 1;
    int threads = 1;
};
FileRuns fileRuns(qsizetype count, int threads, int vectorWidth);

