#include "files/TextFileWriter.h"

#include "files/DirectWrite.h"
#include "files/InPlaceWrite.h"
#include "files/ReplaceWrite.h"
#include "files/SideFiles.h"
#include "platform/Paths.h"

#include <cerrno>

namespace {

std::unique_ptr<WriteStrategy> strategyFor(const QByteArray &target, FileSystem &fs)
{
    // Opening the existing file for writing (without emptying it) asks the same questions as
    // emptying it would: read-only file, folder in its place, and so on.
    const int fd = fs.openExistingForWriting(target);
    if (fd == -ENOENT) {
        SideFiles::removeLeftoverTemporaries(fs, target);
        // A new file's bits: what the umask leaves of 0666, as for any new file.
        return std::make_unique<ReplaceWrite>(fs, target, 0666);
    }
    if (fd < 0)
        throwInOutError(-fd, target, fs);

    FileSystem::Status status;
    const int rc = fs.status(fd, status);
    if (rc < 0) {
        fs.close(fd);
        throwInOutError(-rc, target, fs);
    }
    if (!status.regular)
        return std::make_unique<DirectWrite>(fs, target, fd);

    SideFiles::removeLeftoverTemporaries(fs, target);
    const bool folderWritable = fs.folderWritable(folderOf(target)) == 0;
    if (status.links == 1 && status.ownedByUser() && folderWritable) {
        std::unique_ptr<ReplaceWrite> replace;
        try {
            replace = std::make_unique<ReplaceWrite>(fs, target, 0600);
        } catch (...) {
            fs.close(fd);
            throw;
        }
        if (replace->takeOver(status)) {
            fs.close(fd);
            return replace;
        }
    }
    return std::make_unique<InPlaceWrite>(fs, target, fd, status, folderWritable);
}

} // namespace

TextFileWriter::TextFileWriter(const QByteArray &path, FileSystem &fs)
{
    if (path.isEmpty())
        throwInOutError(ENOENT, path, fs);
    // Replacing a link would cut it; the text belongs where the link points.
    m_strategy = strategyFor(fs.resolveLinks(path), fs);
}

TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::write(const char *data, qsizetype size)
{
    m_strategy->write(data, size);
}

void TextFileWriter::commit()
{
    m_strategy->commit();
}

const QByteArray &TextFileWriter::temporaryPath() const
{
    return m_strategy->temporaryPath();
}

bool TextFileWriter::rewritesInPlace() const
{
    return m_strategy->rewritesInPlace();
}
