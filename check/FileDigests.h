#pragma once

#include "digest/MD5Batch.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

// What digesting one file found: the batch pass's result.
using FileResult = FileDigest;

using PathOf = std::function<QByteArray(qsizetype)>;
using ResultDone = std::function<void(qsizetype, const FileResult &)>;

// Digests a run of files on the calling thread: done(i, result) once for each file, in order.
// One engine per thread.
class DigestEngine
{
public:
    virtual ~DigestEngine() = default;
    virtual void digestFiles(qsizetype count, const PathOf &pathOf, const ResultDone &done) = 0;
};

// The project's digest engine for files: the batch pass, in AVX2 lanes where the processor has
// them.
std::unique_ptr<DigestEngine> makeDigestEngine();

// Digests paths on threads threads, each with its own engine, and calls done(i, result) on the
// calling thread for i = 0, 1, ... in order, as soon as files 0 to i are finished. While it waits
// it calls waiting() about every interval milliseconds. An exception from a callback ends the pass
// once the running files are done, and is thrown on.
void digestInOrder(const std::vector<QByteArray> &paths, int threads, const ResultDone &done,
                   const std::function<void()> &waiting, int interval);

// The number of processors this process may run on.
int processorCount();
