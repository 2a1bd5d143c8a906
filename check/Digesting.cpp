#include "check/Digesting.h"

#include "check/Options.h"
#include "check/Progress.h"
#include "check/ShownName.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/ProcessorCount.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The longest the result loop waits for a file before it looks at the progress line again.
constexpr int WaitMs = 100;

int jobsOf(const Options &options)
{
    return options.jobs > 0 ? options.jobs : processorCount();
}

bool progressShown(const Options &options)
{
    return options.progress && Console::isTerminal(Console::Stream::Error);
}

qint64 sizeOf(const QByteArray &path)
{
    FileSystem::Status info;
    return systemFileSystem().pathStatus(path, info) == 0 && info.regular ? info.size : 0;
}

} // namespace

Shortage::Shortage(const QByteArray &path, int error)
    : std::runtime_error((shownPath(path) + ": " + std::strerror(error)).toStdString())
{}

void endOnShortage(const QByteArray &path, const FileDigest &result)
{
    if (result.fault == FileDigest::Fault::Unreadable &&
        (result.systemError == EMFILE || result.systemError == ENFILE ||
         result.systemError == ENOMEM))
        throw Shortage(path, result.systemError);
}

void digestWithProgress(const Options &options, const std::vector<QByteArray> &paths,
                        const ResultDone &done)
{
    const bool shown = progressShown(options);
    qint64 total = 0;
    if (shown) {
        for (const QByteArray &path : paths)
            total += sizeOf(path);
    }
    Progress progress(shown, qint64(paths.size()), total);
    qint64 filesDone = 0;
    std::atomic<qint64> bytesRead{0};
    DigestOptions digest;
    digest.threads = jobsOf(options);
    digest.threadsRequired = options.jobsGiven;
    digest.interval = WaitMs;
    if (shown) {
        digest.waiting = [&] {
            progress.update(filesDone, bytesRead.load(std::memory_order_relaxed));
        };
        digest.bytesRead = &bytesRead;
    }
    digestInOrder(
        paths,
        [&](qsizetype i, const FileDigest &result) {
            // A result line takes the progress line's place, never its end.
            progress.clear();
            done(i, result);
            ++filesDone;
        },
        digest);
}
