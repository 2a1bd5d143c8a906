#pragma once

#include "digest/MD5.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// What digesting one file found.
struct FileResult
{
    enum class Fault : quint8 {
        None,
        Missing,    // no file at the path, or its folder is missing
        NotRegular, // a folder, FIFO, device or socket: never read
        Unreadable, // opening or reading failed; the errno is in systemError
    };

    Fault fault = Fault::None;
    int systemError = 0;
    TMD5Digest digest{}; // valid only when fault is None
};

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

// The project's digest engine for files.
std::unique_ptr<DigestEngine> makeDigestEngine();

// Digests paths on threads threads, each with its own engine, and calls done(i, result) on the
// calling thread for i = 0, 1, ... in order, as soon as files 0 to i are finished. While it waits
// it calls waiting() about every interval milliseconds. An exception from a callback, or stop
// becoming true, ends the pass once the running files are done.
void digestInOrder(const std::vector<QByteArray> &paths, int threads, const ResultDone &done,
                   const std::function<void()> &waiting, int interval);

// The number of processors this process may run on.
int processorCount();
