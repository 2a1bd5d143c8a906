#include "check/Digesting.h"

#include "check/Options.h"
#include "check/Progress.h"
#include "check/ShownName.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/ProcessorCount.h"
#include "platform/SystemError.h"

#include <atomic>
#include <cerrno>

namespace {

// The longest the result loop waits for a file before it looks at the progress line again.
constexpr int WaitMs = 100;

int jobsOf(const Options &options)
{
    return options.jobs > 0 ? options.jobs : processorCount();
}

} // namespace

Shortage::Shortage(const QByteArray &path, int error)
    : std::runtime_error((shownPath(path) + ": " + systemErrorText(error).toLocal8Bit()).toStdString())
{}

void endOnShortage(const QByteArray &path, const FileDigest &result)
{
    if (result.fault == FileDigest::Fault::Unreadable &&
        (result.systemError == EMFILE || result.systemError == ENFILE ||
         result.systemError == ENOMEM))
        throw Shortage(path, result.systemError);
}

bool progressShown(const Options &options)
{
    return options.progress && Console::isTerminal(Console::Stream::Error);
}

qint64 fileSizeOf(const QByteArray &path)
{
    FileSystem::Status info;
    return systemFileSystem().pathStatus(path, info) == 0 && info.regular ? info.size : 0;
}

DigestRuns::DigestRuns(const Options &options, qint64 files, qint64 bytes)
    : m_shown(progressShown(options)), m_progress(m_shown, files, bytes)
{
    m_digest.threads = jobsOf(options);
    m_digest.threadsRequired = options.jobsGiven;
    m_digest.interval = WaitMs;
    // Without a line to show, nothing waits for progress: with one thread the calling thread
    // digests the files itself.
    if (m_shown) {
        m_digest.waiting = [this] {
            m_progress.update(m_filesDone, m_bytesRead.load(std::memory_order_relaxed));
        };
        m_digest.bytesRead = &m_bytesRead;
    }
}

void DigestRuns::digest(const std::vector<QByteArray> &paths, const ResultDone &done)
{
    digestInOrder(
        paths,
        [&](qsizetype i, const FileDigest &result) {
            // A result line takes the progress line's place, never its end.
            m_progress.clear();
            done(i, result);
            ++m_filesDone;
        },
        m_digest);
}

void digestWithProgress(const Options &options, const std::vector<QByteArray> &paths,
                        const ResultDone &done)
{
    qint64 total = 0;
    if (progressShown(options)) {
        for (const QByteArray &path : paths)
            total += fileSizeOf(path);
    }
    DigestRuns runs(options, qint64(paths.size()), total);
    runs.digest(paths, done);
}
