#include "digest/MD5Batch.h"

#include "digest/DescriptorAccount.h"
#include "digest/MD5Lanes.h"
#include "digest/MD5Padding.h"
#include "digest/MD5Stream.h"
#include "digest/ProcessorFeatures.h"
#include "platform/FileSystem.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr qsizetype BlockSize = 64;
// 64 KiB per read keeps the calls' cost small beside the hashing. Over 1 MiB files 16 and 32 KiB
// measured no faster, and 128 KiB twice as slow: the lanes' buffers no longer stay in the cache.
constexpr qsizetype ReadSize = 64 * 1024;
// The read that meets the end of a file is shorter than ReadSize; its padding needs at most one
// block more.
constexpr qsizetype BufferSize = ReadSize + BlockSize;
// Three interleaved groups of eight lanes keep more of the vector units busy than two: 24 lanes
// measured 8% faster than 16 over 1 MiB files and 22% over 50 MiB files.
constexpr int AutomaticAvx2Lanes = 24;
// The same holds for AVX-512's sixteen lanes: its kernel alone hashed 3.8 GiB/s with one group,
// 5.3 with two and 6.4 with three on one core (AVX2's three groups: 3.5).
constexpr int AutomaticAvx512Lanes = 48;

using Kernel = MD5Batch::Kernel;

// The portable transform: blockCount consecutive blocks from data through one lane.
void transformScalar(MD5Lanes::States &states, int lane, const quint8 *data, qsizetype blockCount)
{
    std::array<quint32, 4> state;
    for (int word = 0; word < 4; ++word)
        state[size_t(word)] = states.word[word][lane];
    MD5Stream::transform(state, data, blockCount);
    for (int word = 0; word < 4; ++word)
        states.word[word][lane] = state[size_t(word)];
}

int kernelWidth(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return 1;
    case Kernel::Avx2:
        return MD5Lanes::Avx2Width;
    case Kernel::Avx512:
        return MD5Lanes::Avx512Width;
    }
    return 1;
}

// Fewer busy lanes than this hash as fast one by one in the portable transform: a vector step
// waits longer for its result than a scalar one, so a nearly empty register gains nothing. Over
// 20 MiB files on one core, 2 files took as long either way on both kernels, 3 files 0.08 s on
// AVX-512 against 0.105 s scalar, and 4 files 0.11 s on AVX2 against 0.15 s scalar.
int vectorMinimum(Kernel kernel)
{
    return kernel == Kernel::Scalar ? 1 : 3;
}

// The open failed for want of descriptors: a shortage of the process or of the system, not a
// fault of the file.
bool outOfDescriptors(const OpenedInput &opened)
{
    return opened.fd < 0 && (opened.systemError == EMFILE || opened.systemError == ENFILE);
}

FileDigest failure(FileDigest::Fault fault, int systemError)
{
    FileDigest result;
    result.fault = fault;
    result.systemError = systemError;
    return result;
}

// One pass over count files. Lanes 0 to m_active - 1 hold a file each; the rest are idle.
class Pass
{
public:
    Pass(FileSystem &fs, DescriptorAccount &account, Kernel kernel, int laneCount,
         quint8 *buffers, qsizetype count, const std::function<QByteArray(qsizetype)> &pathOf,
         const std::function<void(qsizetype, const FileDigest &)> &done,
         std::atomic<qint64> *bytesRead);
    ~Pass();
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

    void run();

private:
    struct Lane
    {
        int fd = -1;
        qsizetype file = 0;
        quint8 *buffer = nullptr;
        const quint8 *next = nullptr; // the next block to hash
        qsizetype blocks = 0;         // blocks ready from next on
        quint64 length = 0;           // bytes read so far
        bool atEnd = false;           // the ready blocks end with the padding
    };

    struct Pending
    {
        FileDigest result;
        bool ready = false;
    };

    bool load(int lane);
    OpenedInput open(const QByteArray &path, bool &wait);
    OpenedInput openCounted(const QByteArray &path);
    void releaseFolder();
    int openLanes() const;
    void closeLane(Lane &lane);
    bool fill(int lane);
    bool proceed(int lane);
    void finish(int lane);
    void hash();
    void moveLane(int from, int to);
    qsizetype takeFile();
    void record(qsizetype file, const FileDigest &result);
    void deliver();

    FileSystem &m_fs;
    DescriptorAccount &m_account;
    const Kernel m_kernel;
    const int m_laneCount;
    const qsizetype m_count;
    const std::function<QByteArray(qsizetype)> &m_pathOf;
    const std::function<void(qsizetype, const FileDigest &)> &m_done;
    std::atomic<qint64> *const m_bytesRead;

    int m_active = 0;
    qsizetype m_nextFile = 0;  // the next file a lane takes
    qsizetype m_delivered = 0; // files handed to m_done
    // The results of files m_delivered to m_nextFile - 1, at file index modulo the size (a power
    // of two); it grows when a long file holds back the delivery of many shorter ones.
    std::vector<Pending> m_pending;
    MD5Lanes::States m_states{};
    Lane m_lanes[MD5Lanes::MaxLanes];
    FolderOpener m_folders; // files of one folder are opened relative to it
    // The path of file m_nextFile, asked for already but not opened for want of descriptors: it
    // waits for a lane to come free.
    std::optional<QByteArray> m_heldPath;
};

Pass::Pass(FileSystem &fs, DescriptorAccount &account, Kernel kernel, int laneCount,
           quint8 *buffers, qsizetype count,
           const std::function<QByteArray(qsizetype)> &pathOf,
           const std::function<void(qsizetype, const FileDigest &)> &done,
           std::atomic<qint64> *bytesRead)
    : m_fs(fs), m_account(account), m_kernel(kernel),
      m_laneCount(int(std::min<qsizetype>(laneCount, std::max<qsizetype>(count, 1)))),
      m_count(std::max<qsizetype>(count, 0)), m_pathOf(pathOf), m_done(done),
      m_bytesRead(bytesRead),
      m_pending(std::bit_ceil(size_t(2 * MD5Lanes::MaxLanes))), m_folders(fs)
{
    for (int i = 0; i < m_laneCount; ++i)
        m_lanes[i].buffer = buffers + i * BufferSize;
}

Pass::~Pass()
{
    for (Lane &lane : m_lanes) {
        if (lane.fd >= 0)
            closeLane(lane);
    }
    releaseFolder();
}

void Pass::run()
{
    while (m_active < m_laneCount && load(m_active))
        ++m_active;
    deliver();
    while (m_active > 0) {
        hash();
        for (int i = 0; i < m_active;) {
            if (m_lanes[i].blocks > 0 || proceed(i)) {
                ++i;
                continue;
            }
            // No file is left for this lane: the last busy lane takes its place.
            --m_active;
            if (i != m_active)
                moveLane(m_active, i);
        }
        deliver();
    }
}

// Puts the next file that opens and reads into the lane; failures on the way are recorded. A
// lane that finds no descriptor free while other lanes hold files stays idle, and the file waits
// for the next lane that comes free: the pass goes on with fewer lanes.
bool Pass::load(int lane)
{
    while (m_nextFile < m_count) {
        QByteArray path =
            m_heldPath ? *std::exchange(m_heldPath, std::nullopt) : m_pathOf(m_nextFile);
        bool wait = false;
        const OpenedInput opened = open(path, wait);
        if (wait) {
            m_heldPath = std::move(path);
            return false;
        }
        const qsizetype file = takeFile();
        if (opened.fd < 0) {
            record(file, failure(opened.fault, opened.systemError));
            continue;
        }
        Lane &l = m_lanes[lane];
        l.fd = opened.fd;
        l.file = file;
        l.length = 0;
        l.atEnd = false;
        for (int word = 0; word < 4; ++word)
            m_states.word[word][lane] = MD5Padding::InitialState[word];
        if (fill(lane))
            return true;
    }
    return false;
}

// Opens path for a lane. Running out of descriptors is the file's failure only when no pass holds
// a descriptor, none came free since the open failed, and this pass's folder descriptor has been
// given back: a lane's file comes before the folder's descriptor; while this pass holds files,
// wait is set and the file waits for a lane to come free; while only other passes (on other
// threads) hold descriptors, it waits for theirs to end.
OpenedInput Pass::open(const QByteArray &path, bool &wait)
{
    {
        const std::shared_lock shared(m_account.opening());
        const OpenedInput opened = openCounted(path);
        if (!outOfDescriptors(opened))
            return opened;
    }
    for (;;) {
        if (m_folders.holdsDescriptor())
            releaseFolder();
        if (openLanes() > 0) {
            wait = true;
            return {};
        }
        const unsigned released = m_account.releases();
        {
            const std::unique_lock alone(m_account.opening());
            const OpenedInput opened = openCounted(path);
            if (!outOfDescriptors(opened))
                return opened;
            if (m_folders.holdsDescriptor())
                continue; // the folder took the last one: it goes first
            if (m_account.noneHeldSince(released))
                return opened; // nothing of ours is open: the shortage is this file's answer
        }
        if (m_account.releases() == released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// openInputFile, with what it changes of this pass's descriptors counted.
OpenedInput Pass::openCounted(const QByteArray &path)
{
    const bool folderBefore = m_folders.holdsDescriptor();
    const OpenedInput opened = openInputFile(m_fs, path, ReadSize, &m_folders);
    const bool folderAfter = m_folders.holdsDescriptor();
    // The folder's descriptor is given up only when the path leaves the folder, and a new one is
    // made only from the third path in a row: never both at once.
    if (folderBefore && !folderAfter)
        m_account.releasedWithout();
    m_account.add(int(folderAfter) - int(folderBefore) + (opened.fd >= 0 ? 1 : 0));
    return opened;
}

void Pass::releaseFolder()
{
    if (!m_folders.holdsDescriptor())
        return;
    m_folders.release();
    m_account.released();
}

int Pass::openLanes() const
{
    return int(std::count_if(std::begin(m_lanes), std::end(m_lanes),
                             [](const Lane &lane) { return lane.fd >= 0; }));
}

void Pass::closeLane(Lane &lane)
{
    m_fs.close(lane.fd);
    lane.fd = -1;
    m_account.released();
}

// Reads the lane's next ReadSize bytes, fewer only where the file ends, and pads the last
// piece. Only a read of 0 bytes ends the file: the size fstat gave may no longer hold. A read
// error fails the file; its partial digest is never used.
bool Pass::fill(int lane)
{
    Lane &l = m_lanes[lane];
    const qint64 filled = readFully(m_fs, l.fd, l.buffer, ReadSize);
    if (filled < 0) {
        closeLane(l);
        record(l.file, failure(FileDigest::Fault::Unreadable, int(-filled)));
        return false;
    }
    const bool end = filled < ReadSize;
    l.length += quint64(filled);
    if (m_bytesRead)
        m_bytesRead->fetch_add(filled, std::memory_order_relaxed);
    l.next = l.buffer;
    l.atEnd = end;
    if (!end) {
        l.blocks = ReadSize / BlockSize;
        return true;
    }
    l.blocks = MD5Padding::padLastPiece(l.buffer, filled, l.length) / BlockSize;
    return true;
}

// The lane has hashed all it had: it reads on, or finishes its file and takes the next.
bool Pass::proceed(int lane)
{
    if (!m_lanes[lane].atEnd) {
        if (fill(lane))
            return true;
    } else {
        finish(lane);
    }
    return load(lane);
}

void Pass::finish(int lane)
{
    Lane &l = m_lanes[lane];
    closeLane(l);
    FileDigest result;
    for (int word = 0; word < 4; ++word)
        qToLittleEndian<quint32>(m_states.word[word][lane], result.digest.data() + 4 * word);
    record(l.file, result);
}

// One round: every busy lane hashes blocks. The vector transform takes as many blocks as the
// lane with the fewest has, so that no lane runs dry inside it; idle lanes of a used group hash
// lane 0's blocks again and their results are never read. A few busy lanes are faster alone.
void Pass::hash()
{
    if (m_kernel != Kernel::Scalar && m_active >= vectorMinimum(m_kernel)) {
        const int width = kernelWidth(m_kernel);
        qsizetype blockCount = m_lanes[0].blocks;
        for (int i = 1; i < m_active; ++i)
            blockCount = std::min(blockCount, m_lanes[i].blocks);
        const int groups = (m_active + width - 1) / width;
        // Unread in a build without vector kernels, where this branch never runs.
        [[maybe_unused]] const quint8 *blocks[MD5Lanes::MaxLanes];
        for (int i = 0; i < groups * width; ++i)
            blocks[i] = m_lanes[i < m_active ? i : 0].next;
#ifdef QUORVID_AVX512
        if (m_kernel == Kernel::Avx512)
            MD5Lanes::transformAvx512(m_states, blocks, groups, blockCount);
#endif
#ifdef QUORVID_SIMD
        if (m_kernel == Kernel::Avx2)
            MD5Lanes::transformAvx2(m_states, blocks, groups, blockCount);
#endif
        for (int i = 0; i < m_active; ++i) {
            m_lanes[i].next += blockCount * BlockSize;
            m_lanes[i].blocks -= blockCount;
        }
        return;
    }
    for (int i = 0; i < m_active; ++i) {
        Lane &l = m_lanes[i];
        transformScalar(m_states, i, l.next, l.blocks);
        l.next += l.blocks * BlockSize;
        l.blocks = 0;
    }
}

void Pass::moveLane(int from, int to)
{
    std::swap(m_lanes[from], m_lanes[to]);
    for (int word = 0; word < 4; ++word)
        m_states.word[word][to] = m_states.word[word][from];
}

qsizetype Pass::takeFile()
{
    const size_t size = m_pending.size();
    if (size_t(m_nextFile - m_delivered) == size) {
        std::vector<Pending> larger(2 * size);
        for (qsizetype file = m_delivered; file < m_nextFile; ++file)
            larger[size_t(file) & (2 * size - 1)] = m_pending[size_t(file) & (size - 1)];
        m_pending.swap(larger);
    }
    return m_nextFile++;
}

void Pass::record(qsizetype file, const FileDigest &result)
{
    m_pending[size_t(file) & (m_pending.size() - 1)] = {result, true};
}

void Pass::deliver()
{
    const size_t mask = m_pending.size() - 1;
    while (m_delivered < m_nextFile && m_pending[size_t(m_delivered) & mask].ready) {
        Pending &pending = m_pending[size_t(m_delivered) & mask];
        pending.ready = false;
        const qsizetype file = m_delivered++;
        m_done(file, pending.result);
    }
}

} // namespace

bool MD5Batch::kernelAvailable(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return true;
    case Kernel::Avx2:
#ifdef QUORVID_SIMD
        return ProcessorFeatures::hasAvx2();
#else
        return false;
#endif
    case Kernel::Avx512:
#ifdef QUORVID_AVX512
        return ProcessorFeatures::hasAvx512();
#else
        return false;
#endif
    }
    return false;
}

const char *MD5Batch::kernelName(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Avx2:
        return "AVX2";
    case Kernel::Avx512:
        return "AVX-512";
    }
    return "?";
}

// The widest kernel there is, or the one QUORVID_KERNEL names (scalar, avx2, avx512) where it is
// narrower: for comparing the kernels through the programs themselves.
MD5Batch::Kernel MD5Batch::automaticKernel()
{
    static const Kernel chosen = [] {
        const QByteArray limit = qgetenv("QUORVID_KERNEL");
        const bool avx512 = limit.isEmpty() || limit == "avx512";
        const bool avx2 = avx512 || limit == "avx2";
        if (avx512 && kernelAvailable(Kernel::Avx512))
            return Kernel::Avx512;
        if (avx2 && kernelAvailable(Kernel::Avx2))
            return Kernel::Avx2;
        return Kernel::Scalar;
    }();
    return chosen;
}

MD5Batch::MD5Batch(Engine engine, FileSystem &fs, DescriptorAccount &descriptors)
    : m_fs(fs), m_descriptors(descriptors)
{
    Kernel kernel = Kernel::Scalar;
    int lanes = 1;
    switch (engine) {
    case Engine::Automatic:
        kernel = automaticKernel();
        lanes = kernel == Kernel::Avx512 ? AutomaticAvx512Lanes : AutomaticAvx2Lanes;
        break;
    case Engine::Scalar:
        break;
    case Engine::Lanes16:
        kernel = Kernel::Avx2;
        lanes = 16;
        break;
    case Engine::Lanes24:
        kernel = Kernel::Avx2;
        lanes = 24;
        break;
    case Engine::Lanes32:
        kernel = Kernel::Avx512;
        lanes = 32;
        break;
    case Engine::Lanes48:
        kernel = Kernel::Avx512;
        lanes = 48;
        break;
    }
    if (!kernelAvailable(kernel)) {
        kernel = Kernel::Scalar;
        lanes = 1;
    }
    m_kernel = kernel;
    m_laneCount = lanes;
}

MD5Batch::~MD5Batch() = default;

void MD5Batch::digestFiles(qsizetype count, const std::function<QByteArray(qsizetype)> &pathOf,
                           const std::function<void(qsizetype, const FileDigest &)> &done)
{
    if (count <= 0)
        return;
    // One block for all the lanes a pass uses, made once and kept for later passes: a buffer a
    // lane would cost the process a call that changes its memory map, which stalls the page
    // faults of every other thread.
    const qsizetype lanes = std::min<qsizetype>(m_laneCount, count);
    if (m_bufferLanes < lanes) {
        m_buffers.reset(new quint8[size_t(lanes * BufferSize)]);
        m_bufferLanes = lanes;
    }
    Pass pass(m_fs, m_descriptors, m_kernel, m_laneCount, m_buffers.get(), count, pathOf, done,
              m_bytesRead);
    pass.run();
}
