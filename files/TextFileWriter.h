#pragma once

#include "files/InOutError.h"
#include "platform/FileSystem.h"

#include <QByteArray>

#include <memory>

class WriteStrategy;

// Gives a file new text so that a failure leaves the old text, and changes nothing but the bytes.
// Where replacing the file keeps everything else (a regular file with one link, owned by the
// user, in a folder the user may write) and where the file is new, the text goes to a temporary
// beside the target (ReplaceWrite). Any other regular file is rewritten in place with a copy of
// its old text beside it (InPlaceWrite); a device or FIFO takes the text directly (DirectWrite).
// A symbolic link leads to its target, also one that does not exist yet. Until commit() is done
// the target stays as it was, and a writer that goes without committing leaves no temporary
// behind. A save also removes the temporaries that saves of the same file which did not finish
// left beside it, unless a save still running holds them; a copy of an old text is never removed
// but by the save that made it (see SideFiles).
class TextFileWriter
{
public:
    static constexpr qsizetype BufferSize = 64 * 1024;

    TextFileWriter(const QByteArray &path, FileSystem &fs);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter &) = delete;
    TextFileWriter &operator=(const TextFileWriter &) = delete;

    void write(const char *data, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Writes out the text, syncs and closes the file and, for a temporary, puts it in the
    // target's place.
    void commit();

    // The temporary file while it has a name (an unnamed one gets it just before the rename).
    const QByteArray &temporaryPath() const;
    bool rewritesInPlace() const;

private:
    std::unique_ptr<WriteStrategy> m_strategy;
};
