#include "digest/InOrderDigest.h"

#include "digest/MD5Lanes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// More threads than this would only fail to start.
constexpr int MaxThreads = 1024;
// A run longer than this holds back the delivery of the rows after it for no gain.
constexpr qsizetype MaxRunLength = 1024;
// Runs a thread takes at most, so that threads finish together although files differ in size.
constexpr qsizetype RunsPerThread = 4;

int vectorWidthOf(MD5Batch::Kernel kernel)
{
    switch (kernel) {
    case MD5Batch::Kernel::Scalar:
        return 1;
    case MD5Batch::Kernel::Avx2:
        return MD5Lanes::Avx2Width;
    case MD5Batch::Kernel::Avx512:
        return MD5Lanes::Avx512Width;
    }
    return 1;
}

} // namespace

ThreadShortage::ThreadShortage(int wanted, int started, int error)
    : std::runtime_error(QByteArray("cannot start " + QByteArray::number(wanted) +
                                    (wanted == 1 ? " thread" : " threads") +
                                    (started > 0 ? " (" + QByteArray::number(started) + " started)"
                                                 : QByteArray()) +
                                    ": " + std::strerror(error) + "; -j asks for fewer")
                             .toStdString())
{}

// A pass with a file or two hashes them one by one, and a register with few files hashes hardly
// faster than a full one: threads that each take a file or two of many are slower together than
// one thread with all of them in its lanes. So each run fills at least a register where there are
// files enough, a thread takes up to four runs where there are files enough for that too (so
// that threads finish together), and threads that would get no run are not started.
FileRuns fileRuns(qsizetype count, int threads, int vectorWidth)
{
    threads = std::clamp(threads, 1, MaxThreads);
    if (count <= 1 || threads == 1)
        return {std::max<qsizetype>(count, 1), 1};
    const qsizetype width = std::max(vectorWidth, 1);
    const qsizetype runsEach = std::clamp<qsizetype>(count / (threads * width), 1, RunsPerThread);
    const qsizetype runs = threads * runsEach;
    qsizetype length = std::max<qsizetype>(count / runs, 1); // every thread gets a run
    if (length > width)
        length = length / width * width; // whole registers
    length = std::min(length, MaxRunLength);
    const qsizetype needed = (count + length - 1) / length;
    return {length, int(std::min<qsizetype>(threads, needed))};
}

void digestInOrder(const std::vector<QByteArray> &paths, int threads, bool threadsRequired,
                   const ResultDone &done, const std::function<void()> &waiting, int interval,
                   std::atomic<qint64> *bytesRead, MD5Batch::Engine engine)
{
    const qsizetype count = qsizetype(paths.size());
    if (count == 0)
        return;
    const FileRuns runs = fileRuns(count, threads, vectorWidthOf(MD5Batch(engine).kernel()));
    const qsizetype chunk = runs.length;

    std::vector<FileDigest> results(static_cast<size_t>(count));
    std::vector<char> ready(static_cast<size_t>(count), 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    qsizetype awaited = 0; // the file the calling thread waits for; only its result wakes it

    // The calling thread alone: no thread to start, and no result to hand over.
    auto digestHere = [&] {
        MD5Batch batch(engine);
        batch.countBytesRead(bytesRead);
        auto lastWait = std::chrono::steady_clock::now();
        batch.digestFiles(
            count, [&](qsizetype i) { return paths[size_t(i)]; },
            [&](qsizetype i, const FileDigest &result) {
                done(i, result);
                const auto now = std::chrono::steady_clock::now();
                if (waiting && now - lastWait >= std::chrono::milliseconds(interval)) {
                    lastWait = now;
                    waiting();
                }
            });
        if (waiting)
            waiting();
    };
    // One thread and no one to call while waiting: the calling thread does the work itself, which
    // saves a thread switch for every file where the two share a processor.
    if (runs.threads == 1 && !waiting) {
        digestHere();
        return;
    }

    auto work = [&] {
        try {
            MD5Batch batch(engine);
            batch.countBytesRead(bytesRead);
            for (;;) {
                const qsizetype first = next.fetch_add(chunk);
                if (first >= count || stop)
                    return;
                const qsizetype length = std::min(chunk, count - first);
                batch.digestFiles(
                    length, [&](qsizetype i) { return paths[size_t(first + i)]; },
                    [&](qsizetype i, const FileDigest &result) {
                        if (stop)
                            throw std::exception();
                        const size_t at = size_t(first + i);
                        results[at] = result;
                        const std::lock_guard lock(mutex);
                        ready[at] = 1;
                        if (qsizetype(at) == awaited)
                            changed.notify_one();
                    });
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!stop && !failure)
                failure = std::current_exception();
            stop = true;
            changed.notify_one();
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(size_t(runs.threads));
    for (int t = 0; t < runs.threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &e) {
            // Too little memory for a stack, or a limit on threads. With the threads the user
            // asked for, that is an error; otherwise those that started share the work.
            if (threadsRequired) {
                stop = true;
                for (auto &worker : workers)
                    worker.join();
                throw ThreadShortage(runs.threads, int(workers.size()), e.code().value());
            }
            break;
        }
    }
    if (workers.empty()) {
        // Not one thread: the calling thread digests them all itself, still in order.
        digestHere();
        return;
    }

    try {
        qsizetype shown = 0;
        while (shown < count) {
            qsizetype end = shown;
            {
                std::unique_lock lock(mutex);
                awaited = shown;
                changed.wait_for(lock, std::chrono::milliseconds(interval),
                                 [&] { return ready[size_t(shown)] || failure; });
                if (failure)
                    break;
                while (end < count && ready[size_t(end)])
                    ++end;
            }
            for (; shown < end; ++shown)
                done(shown, results[size_t(shown)]);
            if (waiting)
                waiting();
        }
    } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure)
            failure = std::current_exception();
    }
    stop = true;
    for (auto &worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
