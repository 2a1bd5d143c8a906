#include "digest/MD5.h"

#include "digest/MD5Stream.h"

#include "platform/FileSystem.h"
#include "files/InputFile.h"

#include <memory>

namespace {

// read() calls of one 4096-byte piece each cost about a tenth of the hashing time; 64 KiB per
// call costs almost nothing. Much larger buffers measured slower: the copy no longer stays in
// the cache.
constexpr qsizetype ReadSize = 16 * 4096;

} // namespace

QByteArray lowerHex(const TMD5Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()))
        .toHex();
}

TMD5::TMD5(QObject *owner) : QObject(owner) {}

TMD5::~TMD5() = default;

bool TMD5::ComputeDigest()
{
    if (!OutputDigest)
        return false;

    MD5Stream stream;
    switch (InputType) {
    case SourceFile:
        if (!filePass(stream))
            return false;
        break;
    case SourceByteArray:
        if (InputLength < 0 || (!InputArray && InputLength > 0))
            return false;
        stream.update(InputArray, InputLength);
        break;
    case SourceString:
        // Over its full length, zero bytes included.
        stream.update(InputString);
        break;
    default:
        return false;
    }
    *OutputDigest = stream.final();
    return true;
}

bool TMD5::filePass(MD5Stream &stream)
{
    InputFile file(Files ? *Files : systemFileSystem(), InputFilePath, ReadSize);
    if (!file.isOpen())
        return false;
    // One buffer for the whole pass; a read shorter than the buffer ends the file.
    const std::unique_ptr<quint8[]> buffer(new quint8[ReadSize]);
    for (;;) {
        const qsizetype filled = file.readFully(buffer.get(), ReadSize);
        if (filled < 0)
            return false;
        stream.update(buffer.get(), filled);
        if (filled < ReadSize)
            return true;
    }
}
