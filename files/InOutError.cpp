/*
 * Turns errno values into exceptions whose messages can be shown to the user. throwInOutError() is
 * the usual way in: it finds out what ENOENT means for the path, and messageFor() picks the words.
 * The protected constructor takes a finished message, which SaveNotUndone uses to add what the
 * failure means for the list.
 */
#include "files/InOutError.h"

#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <utility>

EInOutError::EInOutError(int errorCode, bool folderExists)
    : Exception(messageFor(errorCode, folderExists)), m_errorCode(errorCode)
{}

EInOutError::EInOutError(int errorCode, QString message)
    : Exception(std::move(message)), m_errorCode(errorCode)
{}

QString EInOutError::messageFor(int errorCode, bool folderExists)
{
    switch (errorCode) {
    case ENOENT:
        // The same errno reads differently depending on the folder: a missing file in an existing
        // folder is "File not found", a missing folder "Invalid filename".
        return folderExists ? QStringLiteral("File not found") : QStringLiteral("Invalid filename");
    case ENOTDIR:
        return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // Windows says so for a folder where a file is expected
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(shownErrorNumber(errorCode));
    }
}

void throwInOutError(int errorCode, const QByteArray &path, FileSystem &fs)
{
    // Only ENOENT needs to know whether the folder is there.
    const bool folderExists = errorCode == ENOENT && fs.isFolder(folderOf(path));
    throw EInOutError(errorCode, folderExists);
}

// The folder flag has no effect here, since EACCES gives "File access denied" either way.
CharacterDeviceRefused::CharacterDeviceRefused() : EInOutError(EACCES, true) {}

SaveNotUndone::SaveNotUndone(int errorCode, bool folderExists, const QByteArray &copy)
    : EInOutError(errorCode, messageFor(errorCode, folderExists) + QStringLiteral("; ") +
                                 QFile::decodeName(consequence(copy))),
      m_copy(copy)
{}

QByteArray SaveNotUndone::consequence(const QByteArray &copy)
{
    // An empty path means that no copy was kept, so the text must not point the user to one.
    if (copy.isEmpty())
        return "the list may be damaged, and no copy of it as it was before this save could be "
               "kept";
    return "the list may be damaged; the whole list as it was before this save is in " + copy +
           " (to restore it, rename that file over the list)";
}
