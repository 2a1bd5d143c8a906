#include "digest/MD5.h"

#include "digest/MD5Batch.h"
#include "digest/MD5Stream.h"

#include "platform/FileSystem.h"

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

    if (InputType == SourceFile)
        return filePass();
    MD5Stream stream;
    switch (InputType) {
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

// A file is the batch pass's with one file, so that the window's commands and this component
// read files alike: regular files only, without waiting, to their end.
bool TMD5::filePass()
{
    MD5Batch batch(MD5Batch::Engine::Scalar, Files ? *Files : systemFileSystem());
    bool read = false;
    batch.digestFiles(
        1, [this](qsizetype) { return InputFilePath; },
        [&](qsizetype, const FileDigest &result) {
            read = result.ok();
            if (read)
                *OutputDigest = result.digest;
        });
    return read;
}
