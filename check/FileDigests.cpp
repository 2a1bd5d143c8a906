#include "check/FileDigests.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

ThreadShortage::ThreadShortage(int wanted, int started, int error)
    : std::runtime_error(QByteArray("cannot start " + QByteArray::number(wanted) +
                                    (wanted == 1 ? " thread" : " threads") +
                                    (started > 0 ? " (" + QByteArray::number(started) +
                                                       " started)"
                                                 : QByteArray()) +
                                    ": " + std::strerror(error) + "; -j asks for fewer")
                             .toStdString())
{}

void digestInOrder(const std::vector<QByteArray> &paths, int threads, bool threadsRequired,
                   const ResultDone &done, const std::function<void()> &waiting, int interval,
                   std::atomic<qint64> *bytesRead)
{
    const qsizetype count = qsizetype(paths.size());
    if (count == 0)
        return;
    // More threads than files would idle; thousands would only fail to start.
    constexpr qsizetype MaxThreads = 1024;
    threads = int(std::clamp<qsizetype>(threads, 1, std::min(count, MaxThreads)));
    // Threads take consecutive runs of files, a quarter of a thread's share (from 1 to 1024 files),
    // so that every thread stays busy to the end. Only a run of at least as many files as a batch
    // has lanes fills them; with few files a thread, a run is as short as one file. One thread
    // takes them all in one batch.
    const qsizetype chunk =
        threads == 1 ? count : std::clamp<qsizetype>(count / (qsizetype(threads) * 4), 1, 1024);

    std::vector<FileDigest> results(static_cast<size_t>(count));
    std::vector<char> ready(static_cast<size_t>(count), 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;

    auto work = [&] {
        try {
            MD5Batch batch;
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
    workers.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &e) {
            // Too little memory for a stack, or a limit on threads. With the threads the user
            // asked for, or none at all, that is an error; fewer than one per processor do the
            // same work.
            if (threadsRequired || workers.empty()) {
                stop = true;
                for (auto &worker : workers)
                    worker.join();
                throw ThreadShortage(threads, int(workers.size()), e.code().value());
            }
            break;
        }
    }

    try {
        qsizetype shown = 0;
        while (shown < count) {
            qsizetype end = shown;
            {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(interval),
                                 [&] { return ready[size_t(shown)] || failure; });
                if (failure)
                    break;
                while (end < count && ready[size_t(end)])
                    ++end;
            }
            for (; shown < end; ++shown)
                done(shown, results[size_t(shown)]);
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
