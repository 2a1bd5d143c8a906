#pragma once

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>

class FileSystem;

// The kind of input that TMD5 digests.
enum TSourceType : quint8 {
    SourceFile = 0,      // the file whose path is InputFilePath
    SourceByteArray = 1, // the InputLength bytes at InputArray
    SourceString = 2,    // the bytes of InputString
};

// The 16 bytes of an MD5 digest: state words A, B, C, D, each least significant byte first
// (RFC 1321's byte order).
using TMD5Digest = std::array<quint8, 16>;

// The 16 digest bytes as 32 lower-case hexadecimal digits, as md5sum prints them.
QByteArray lowerHex(const TMD5Digest &digest);

// The MD5 digest component (RFC 1321). Set the input fields and OutputDigest, then call
// ComputeDigest(). A new component has every field zero; runs are independent of each other.
// The owner, when given, deletes a component that still exists when the owner goes. The digest
// itself is MD5Stream's.
class TMD5 : public QObject
{
    Q_OBJECT

public:
    explicit TMD5(QObject *owner = nullptr);
    ~TMD5() override;

    TSourceType InputType = SourceFile;
    QByteArray InputFilePath;           // handed to the file system unchanged
    const quint8 *InputArray = nullptr; // only read
    QByteArray InputString;             // every byte counts, zero bytes included
    TMD5Digest *OutputDigest = nullptr; // receives the digest at the end of a run
    qint32 InputLength = 0;             // bytes at InputArray
    FileSystem *Files = nullptr;        // SourceFile's file system; the machine's when null

    // Digests the selected input into *OutputDigest. Returns false, and leaves *OutputDigest
    // untouched, when the input could not be read in full: a file that is missing, not a
    // regular file, not readable, or whose read failed; a negative InputLength; a null
    // InputArray with a positive length.
    [[nodiscard]] bool ComputeDigest();

private:
    bool filePass();
};
