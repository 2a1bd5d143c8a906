#include "digest/MD5Batch.h"

#include "digest/MD5Lanes.h"
#include "digest/MD5Padding.h"
#include "digest/MD5Stream.h"
#include "files/FileSystem.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cerrno>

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
constexpr int AutomaticLanes = 24;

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

bool processorHasAvx2()
{
#ifdef QUORVID_SIMD
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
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
    Pass(FileSystem &fs, bool vector, int laneCount,
         std::vector<std::unique_ptr<quint8[]>> &buffers, qsizetype count,
         const std::function<QByteArray(qsizetype)> &pathOf,
         const std::function<void(qsizetype, const FileDigest &)> &done);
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
    bool fill(int lane);
    bool proceed(int lane);
    void finish(int lane);
    void hash();
    void moveLane(int from, int to);
    qsizetype takeFile();
    void record(qsizetype file, const FileDigest &result);
    void deliver();

    FileSystem &m_fs;
    const bool m_vector;
    const int m_laneCount;
    const qsizetype m_count;
    const std::function<QByteArray(qsizetype)> &m_pathOf;
    const std::function<void(qsizetype, const FileDigest &)> &m_done;

    int m_active = 0;
    qsizetype m_nextFile = 0;  // the next file a lane takes
    qsizetype m_delivered = 0; // files handed to m_done
    // The results of files m_delivered to m_nextFile - 1, at file index modulo the size (a power
    // of two); it grows when a long file holds back the delivery of many shorter ones.
    std::vector<Pending> m_pending;
    MD5Lanes::States m_states{};
    Lane m_lanes[MD5Lanes::MaxLanes];
    FolderOpener m_folders; // files of one folder are opened relative to it
};

Pass::Pass(FileSystem &fs, bool vector, int laneCount,
           std::vector<std::unique_ptr<quint8[]>> &buffers, qsizetype count,
           const std::function<QByteArray(qsizetype)> &pathOf,
           const std::function<void(qsizetype, const FileDigest &)> &done)
    : m_fs(fs), m_vector(vector),
      m_laneCount(int(std::min<qsizetype>(laneCount, std::max<qsizetype>(count, 1)))),
      m_count(std::max<qsizetype>(count, 0)), m_pathOf(pathOf), m_done(done),
      m_pending(std::bit_ceil(size_t(2 * MD5Lanes::MaxLanes))), m_folders(fs)
{
    if (buffers.size() < size_t(m_laneCount))
        buffers.resize(size_t(m_laneCount));
    for (int i = 0; i < m_laneCount; ++i) {
        if (!buffers[size_t(i)])
            buffers[size_t(i)].reset(new quint8[BufferSize]);
        m_lanes[i].buffer = buffers[size_t(i)].get();
    }
}

Pass::~Pass()
{
    for (const Lane &lane : m_lanes) {
        if (lane.fd >= 0)
            m_fs.close(lane.fd);
    }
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

// Puts the next file that opens and reads into the lane; failures on the way are recorded.
bool Pass::load(int lane)
{
    while (m_nextFile < m_count) {
        const qsizetype file = takeFile();
        const OpenedInput opened = openInputFile(m_fs, m_pathOf(file), ReadSize, &m_folders);
        if (opened.fd < 0) {
            record(file, failure(opened.fault, opened.systemError));
            continue;
        }
        const int fd = opened.fd;
        Lane &l = m_lanes[lane];
        l.fd = fd;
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

// Reads the lane's next ReadSize bytes, fewer only where the file ends, and pads the last
// piece. Only a read of 0 bytes ends the file: the size fstat gave may no longer hold. A read
// error fails the file; its partial digest is never used.
bool Pass::fill(int lane)
{
    Lane &l = m_lanes[lane];
    const qint64 filled = readFully(m_fs, l.fd, l.buffer, ReadSize);
    if (filled < 0) {
        m_fs.close(l.fd);
        l.fd = -1;
        record(l.file, failure(FileDigest::Fault::Unreadable, int(-filled)));
        return false;
    }
    const bool end = filled < ReadSize;
    l.length += quint64(filled);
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
    m_fs.close(l.fd);
    l.fd = -1;
    FileDigest result;
    for (int word = 0; word < 4; ++word)
        qToLittleEndian<quint32>(m_states.word[word][lane], result.digest.data() + 4 * word);
    record(l.file, result);
}

// One round: every busy lane hashes blocks. The vector transform takes as many blocks as the
// lane with the fewest has, so that no lane runs dry inside it; idle lanes of a used group hash
// lane 0's blocks again and their results are never read. A single busy lane is faster alone.
void Pass::hash()
{
#ifdef QUORVID_SIMD
    if (m_vector && m_active > 1) {
        qsizetype blockCount = m_lanes[0].blocks;
        for (int i = 1; i < m_active; ++i)
            blockCount = std::min(blockCount, m_lanes[i].blocks);
        const int groups = (m_active + MD5Lanes::GroupWidth - 1) / MD5Lanes::GroupWidth;
        const quint8 *blocks[MD5Lanes::MaxLanes];
        for (int i = 0; i < groups * MD5Lanes::GroupWidth; ++i)
            blocks[i] = m_lanes[i < m_active ? i : 0].next;
        MD5Lanes::transformAvx2(m_states, blocks, groups, blockCount);
        for (int i = 0; i < m_active; ++i) {
            m_lanes[i].next += blockCount * BlockSize;
            m_lanes[i].blocks -= blockCount;
        }
        return;
    }
#endif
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

MD5Batch::MD5Batch(Engine engine, FileSystem &fs) : m_fs(fs)
{
    int lanes = 1;
    switch (engine) {
    case Engine::Automatic:
        lanes = AutomaticLanes;
        break;
    case Engine::Scalar:
        lanes = 1;
        break;
    case Engine::Lanes16:
        lanes = 16;
        break;
    case Engine::Lanes24:
        lanes = 24;
        break;
    }
    m_vector = lanes > 1 && processorHasAvx2();
    m_laneCount = m_vector ? lanes : 1;
}

MD5Batch::~MD5Batch() = default;

void MD5Batch::digestFiles(qsizetype count, const std::function<QByteArray(qsizetype)> &pathOf,
                           const std::function<void(qsizetype, const FileDigest &)> &done)
{
    if (count <= 0)
        return;
    Pass pass(m_fs, m_vector, m_laneCount, m_buffers, count, pathOf, done);
    pass.run();
}
