#include "digest/InOrderDigest.h"

#include "digest/MD5Lanes.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// More threads than this would only fail to start.
constexpr int MaxThreads = 1024;
// A run longer than this holds back the delivery of the rows after it for no gain.
constexpr qsizetype MaxRunLength = 1024;
// Files below this size on average cost their opening and closing more than their bytes: the
// calls that take and give back a descriptor queue on one lock of the process, so past a few
// threads more of them only wait longer. Measured on 15 processors: 10,000 x 4 KiB took half the
// time on 4 threads that it took on 15, 100,000 x 1 KiB 0.85 of it on 8; 1 MiB files were
// fastest on all 15.
constexpr qint64 SmallFile = 64 * 1024;
constexpr int MostThreadsForSmallFiles = 8;
// A thread pays for its start and its share of that lock only with this many small files.
constexpr qsizetype SmallFilesPerThread = 2500;
// The paths whose sizes tell the files' average.
constexpr qsizetype SizeSamples = 16;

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

// The threads worth starting for paths when the count was not the user's: as many as asked for,
// unless a sample of the files says they are small.
int threadsForWork(const std::vector<QByteArray> &paths, int threads)
{
    const qsizetype count = qsizetype(paths.size());
    if (threads <= 1 || count <= 1)
        return threads;
    FileSystem &fs = systemFileSystem();
    const qsizetype samples = std::min(count, SizeSamples);
    qint64 bytes = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        FileSystem::Status info;
        const QByteArray &path = paths[size_t(i * count / samples)];
        if (!path.isEmpty() && fs.pathStatus(path, info) == 0 && info.regular)
            bytes += info.size;
    }
    if (bytes / samples >= SmallFile)
        return threads;
    const qsizetype worth = std::max<qsizetype>(count / SmallFilesPerThread, 1);
    return int(std::min<qsizetype>({threads, MostThreadsForSmallFiles, worth}));
}

} // namespace

ThreadShortage::ThreadShortage(int wanted, int started, int error)
    : std::runtime_error(QByteArray("cannot start " + QByteArray::number(wanted) +
                                    (wanted == 1 ? " thread" : " threads") +
                                    (started > 0 ? " (" + QByteArray::number(started) + " started)"
                                                 : QByteArray()) +
                                    ": " + systemErrorText(error).toLocal8Bit() + "; -j asks for fewer")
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

namespace {

MD5Batch batchOf(const DigestOptions &options)
{
    return MD5Batch(options.engine, systemFileSystem(),
                    options.descriptors ? *options.descriptors : DescriptorAccount::process());
}

// All of the files on the calling thread: no thread to start, and no result to hand over.
void digestOnCallingThread(const std::vector<QByteArray> &paths, const ResultDone &done,
                           const DigestOptions &options)
{
    MD5Batch batch = batchOf(options);
    batch.countBytesRead(options.bytesRead);
    const auto interval = std::chrono::milliseconds(options.interval);
    auto lastWait = std::chrono::steady_clock::now();
    batch.digestFiles(
        qsizetype(paths.size()), [&](qsizetype i) { return paths[size_t(i)]; },
        [&](qsizetype i, const FileDigest &result) {
            done(i, result);
            if (!options.waiting)
                return;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastWait >= interval) {
                lastWait = now;
                options.waiting();
            }
        });
    if (options.waiting)
        options.waiting();
}

// Worker threads that take runs of files in turn, and the calling thread that hands their
// results on in order.
class InOrderRun
{
public:
    InOrderRun(const std::vector<QByteArray> &paths, const ResultDone &done,
               const DigestOptions &options, qsizetype runLength)
        : m_paths(paths), m_done(done), m_options(options), m_count(qsizetype(paths.size())),
          m_runLength(runLength), m_results(paths.size()), m_ready(paths.size())
    {}

    // Starts up to threads workers; false when not one started.
    bool start(int threads);
    // Hands the results on as they come, then waits for the workers; throws what stopped them.
    void deliver();

private:
    void work();
    void takeRun(MD5Batch &batch, qsizetype first);

    const std::vector<QByteArray> &m_paths;
    const ResultDone &m_done;
    const DigestOptions &m_options;
    const qsizetype m_count;
    const qsizetype m_runLength;

    std::vector<FileDigest> m_results;
    // Set once a file's result is in m_results; a worker takes the lock only to wake the calling
    // thread, when the file is the one it waits for, so that workers never queue for each other.
    std::vector<std::atomic<bool>> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_stop{false};
    std::exception_ptr m_failure;
    std::atomic<qsizetype> m_awaited{0}; // the file the calling thread waits for
    std::vector<std::thread> m_workers;
};

bool InOrderRun::start(int threads)
{
    m_workers.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error &e) {
            // Too little memory for a stack, or a limit on threads. With the threads the user
            // asked for, that is an error; otherwise those that started share the work.
            if (m_options.threadsRequired) {
                m_stop = true;
                for (auto &worker : m_workers)
                    worker.join();
                throw ThreadShortage(threads, int(m_workers.size()), e.code().value());
            }
            break;
        }
    }
    return !m_workers.empty();
}

void InOrderRun::work()
{
    try {
        MD5Batch batch = batchOf(m_options);
        batch.countBytesRead(m_options.bytesRead);
        for (;;) {
            const qsizetype first = m_next.fetch_add(m_runLength);
            if (first >= m_count || m_stop)
                return;
            takeRun(batch, first);
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        if (!m_stop && !m_failure)
            m_failure = std::current_exception();
        m_stop = true;
        m_changed.notify_one();
    }
}

void InOrderRun::takeRun(MD5Batch &batch, qsizetype first)
{
    const qsizetype length = std::min(m_runLength, m_count - first);
    batch.digestFiles(
        length, [&](qsizetype i) { return m_paths[size_t(first + i)]; },
        [&](qsizetype i, const FileDigest &result) {
            if (m_stop)
                throw std::exception();
            const size_t at = size_t(first + i);
            m_results[at] = result;
            // Sequentially consistent with the calling thread's store of m_awaited and load of
            // m_ready: either it sees this file ready, or this sees it waiting and wakes it.
            m_ready[at].store(true);
            if (m_awaited.load() == qsizetype(at)) {
                const std::lock_guard lock(m_mutex);
                m_changed.notify_one();
            }
        });
}

void InOrderRun::deliver()
{
    const auto interval = std::chrono::milliseconds(m_options.interval);
    try {
        qsizetype shown = 0;
        while (shown < m_count) {
            qsizetype end = shown;
            {
                std::unique_lock lock(m_mutex);
                m_awaited.store(shown);
                m_changed.wait_for(lock, interval,
                                   [&] { return m_ready[size_t(shown)].load() || m_failure; });
                if (m_failure)
                    break;
            }
            while (end < m_count && m_ready[size_t(end)].load(std::memory_order_acquire))
                ++end;
            for (; shown < end; ++shown)
                m_done(shown, m_results[size_t(shown)]);
            if (m_options.waiting)
                m_options.waiting();
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = std::current_exception();
    }
    m_stop = true;
    for (auto &worker : m_workers)
        worker.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace

void digestInOrder(const std::vector<QByteArray> &paths, const ResultDone &done,
                   const DigestOptions &options)
{
    if (paths.empty())
        return;
    const qsizetype count = qsizetype(paths.size());
    const int threads =
        options.threadsRequired ? options.threads : threadsForWork(paths, options.threads);
    const FileRuns runs = fileRuns(count, threads, vectorWidthOf(MD5Batch(options.engine).kernel()));
    // One thread and no one to call while waiting: the calling thread does the work itself, which
    // saves a thread switch for every file where the two share a processor.
    if (runs.threads == 1 && !options.waiting) {
        digestOnCallingThread(paths, done, options);
        return;
    }
    InOrderRun run(paths, done, options, runs.length);
    if (!run.start(runs.threads)) {
        // Not one thread: the calling thread digests them all itself, still in order.
        digestOnCallingThread(paths, done, options);
        return;
    }
    run.deliver();
}
