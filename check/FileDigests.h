#pragma once

#include "digest/MD5Batch.h"

#include <QByteArray>

#include <functional>
#include <vector>

using ResultDone = std::function<void(qsizetype, const FileDigest &)>;

// Digests paths on threads threads, each with its own batch pass, and calls done(i, result) on the
// calling thread for i = 0, 1, ... in order, as soon as files 0 to i are finished. While it waits
// it calls waiting() about every interval milliseconds. An exception from a callback ends the pass
// once the running files are done, and is thrown on.
void digestInOrder(const std::vector<QByteArray> &paths, int threads, const ResultDone &done,
                   const std::function<void()> &waiting, int interval);

// The number of processors this process may run on.
int processorCount();
