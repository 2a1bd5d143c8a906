#pragma once

#include "digest/MD5.h"
#include "files/FileSystem.h"
#include "files/InputFile.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

// What the batch pass found for one file.
struct FileDigest
{
    // Missing, not a regular file, or unreadable (the errno is in systemError).
    using Fault = InputFault;

    Fault fault = Fault::None;
    int systemError = 0; // errno of the failure when a system call failed
    TMD5Digest digest{}; // valid only when ok()

    bool ok() const { return fault == Fault::None; }
};

// Digests many files on the calling thread, up to 24 of them side by side in the lanes of AVX2
// registers: a lane that finishes a file takes the next one, so files of any size mix. Where the
// processor lacks AVX2 (or the build has no vector code) the same driver hashes one file at a
// time with the portable transform; the digests are the same either way. Each lane reads its
// file through its own 64 KiB buffer, never the whole file.
class MD5Batch
{
public:
    enum class Engine {
        Automatic, // the fastest the processor allows
        Scalar,    // one file at a time, without vector code
        Lanes16,   // 16 AVX2 lanes; Scalar where there is no AVX2
        Lanes24,   // 24 AVX2 lanes; Scalar where there is no AVX2
    };

    // Files are opened and read through fs, which must allow calls from the pass's thread.
    explicit MD5Batch(Engine engine = Engine::Automatic, FileSystem &fs = systemFileSystem());
    ~MD5Batch();
    MD5Batch(const MD5Batch &) = delete;
    MD5Batch &operator=(const MD5Batch &) = delete;

    // Whether files are hashed in AVX2 lanes, and how many files at once.
    bool usesVectorLanes() const { return m_vector; }
    int laneCount() const { return m_laneCount; }

    // Digests count files: pathOf(i) gives the i-th path, handed to the file system unchanged,
    // and is asked for in order. done(i, result) is called exactly once for each file, for i = 0,
    // 1, ... in order, as soon as files 0 to i are all finished. Either callback may throw; the
    // pass then stops and closes its files. Not to be called again from within a callback.
    void digestFiles(qsizetype count, const std::function<QByteArray(qsizetype)> &pathOf,
                     const std::function<void(qsizetype, const FileDigest &)> &done);

private:
    FileSystem &m_fs;
    bool m_vector = false;
    int m_laneCount = 1;
    // One read buffer per lane, made when the lane is first used and kept for later passes.
    std::vector<std::unique_ptr<quint8[]>> m_buffers;
};
