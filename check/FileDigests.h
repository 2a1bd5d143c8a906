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

// Digests paths on threads threads, each with its own batch pass, and calls done(i, result) on the
// calling thread for i = 0, 1, ... in order, as soon as files 0 to i are finished. While it waits
// it calls waiting() about every interval milliseconds. An exception from a callback ends the pass
// once the running files are done, and is thrown on. When a thread cannot start, the pass goes on
// with those that did, unless threadsRequired or none did: then it throws ThreadShortage. Every
// byte read is added to bytesRead, when given.
void digestInOrder(const std::vector<QByteArray> &paths, int threads, bool threadsRequired,
                   const ResultDone &done, const std::function<void()> &waiting, int interval,
                   std::atomic<qint64> *bytesRead = nullptr);

// The number of processors this process may run on.
int processorCount();
