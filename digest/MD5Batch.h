#pragma once

#include "digest/DescriptorAccount.h"
#include "digest/MD5.h"
#include "platform/FileSystem.h"
#include "files/InputFile.h"

#include <QByteArray>

#include <atomic>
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

// Digests many files on the calling thread, up to 48 of them side by side in the lanes of vector
// registers: a lane that finishes a file takes the next one, so files of any size mix. The
// widest kernel that the build, the processor and the system allow is used (16 lanes to an
// AVX-512 register, else 8 to an AVX2 one); elsewhere the same driver hashes one file at a time
// with the portable transform. The digests are the same either way. Each lane reads its file
// through its own 64 KiB buffer, never the whole file.
//
// A shortage of descriptors is the pass's own, never a file's: when an open fails with EMFILE or
// ENFILE, the lanes that hold files finish them and the pass goes on with fewer lanes. Only a file
// that cannot be opened while no lane of any pass holds a file fails with that error, so the
// results are those of one file at a time for any descriptor limit.
class MD5Batch
{
public:
    enum class Engine {
        Automatic, // the fastest the processor allows
        Scalar,    // one file at a time, without vector code
        Lanes16,   // 16 AVX2 lanes; Scalar where there is no AVX2
        Lanes24,   // 24 AVX2 lanes; Scalar where there is no AVX2
        Lanes32,   // 32 AVX-512 lanes; Scalar where there is no AVX-512
        Lanes48,   // 48 AVX-512 lanes; Scalar where there is no AVX-512
    };

    // The block transform that a pass runs.
    enum class Kernel { Scalar, Avx2, Avx512 };

    // Whether this build holds the kernel and this processor and system can run it.
    static bool kernelAvailable(Kernel kernel);
    static const char *kernelName(Kernel kernel);
    // The kernel of Engine::Automatic.
    static Kernel automaticKernel();

    // Files are opened and read through fs, which must allow calls from the pass's thread; the
    // descriptors they take are counted in descriptors, with those of every pass that shares it.
    explicit MD5Batch(Engine engine = Engine::Automatic, FileSystem &fs = systemFileSystem(),
                      DescriptorAccount &descriptors = DescriptorAccount::process());
    ~MD5Batch();
    MD5Batch(const MD5Batch &) = delete;
    MD5Batch &operator=(const MD5Batch &) = delete;

    // The kernel in use, and how many files it hashes at once.
    Kernel kernel() const { return m_kernel; }
    bool usesVectorLanes() const { return m_kernel != Kernel::Scalar; }
    int laneCount() const { return m_laneCount; }

    // Digests count files: pathOf(i) gives the i-th path, handed to the file system unchanged,
    // and is asked for in order. done(i, result) is called exactly once for each file, for i = 0,
    // 1, ... in order, as soon as files 0 to i are all finished. Either callback may throw; the
    // pass then stops and closes its files. Not to be called again from within a callback.
    void digestFiles(qsizetype count, const std::function<QByteArray(qsizetype)> &pathOf,
                     const std::function<void(qsizetype, const FileDigest &)> &done);

    // Every byte read from now on is added to counter (when not null), so that a caller on another
    // thread can show progress within a large file.
    void countBytesRead(std::atomic<qint64> *counter) { m_bytesRead = counter; }

private:
    FileSystem &m_fs;
    DescriptorAccount &m_descriptors;
    std::atomic<qint64> *m_bytesRead = nullptr;
    Kernel m_kernel = Kernel::Scalar;
    int m_laneCount = 1;
    // The lanes' read buffers, one after another, for m_bufferLanes lanes.
    std::unique_ptr<quint8[]> m_buffers;
    qsizetype m_bufferLanes = 0;
};
