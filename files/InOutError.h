#pragma once

#include "platform/Exception.h"
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>

// The failure of a text-file operation. ErrorCode() is the errno value behind it; the message is
// the one the error box shows (before its ".").
class EInOutError : public Exception
{
public:
    // folderExists decides what ENOENT means: the file is missing, or the folder it lies in.
    EInOutError(int errorCode, bool folderExists);

    int ErrorCode() const noexcept { return m_errorCode; }

    // "File not found", "Invalid filename", "Too many open files", "File access denied" or
    // "I/O error n".
    static QString messageFor(int errorCode, bool folderExists);

protected:
    EInOutError(int errorCode, QString message);

private:
    int m_errorCode;
};

// A character device other than a terminal (/dev/zero, /dev/urandom, ...) given as a text file
// to read: its text would never end. It reads as a file the user may not open ("File access
// denied"), as a folder in a file's place does.
class CharacterDeviceRefused : public EInOutError
{
public:
    CharacterDeviceRefused();
    // What the command line says of it.
    static constexpr char Reason[] = "a character device, not a list file";
};

// Throws the EInOutError of a call on path that failed with errorCode.
[[noreturn]] void throwInOutError(int errorCode, const QByteArray &path, FileSystem &fs);

// A save that failed after the file had begun to change, and that could not put the old text
// back: the file may be damaged. The whole old text is in copy() when one was kept (the copy
// then stays), else nowhere. Its message says so after the failure's own.
class SaveNotUndone : public EInOutError
{
public:
    SaveNotUndone(int errorCode, bool folderExists, const QByteArray &copy);

    const QByteArray &copy() const noexcept { return m_copy; }
    // What this means for the file, after the failure's words: "the list may be damaged; ...",
    // with the copy's path as its bytes.
    static QByteArray consequence(const QByteArray &copy);

private:
    QByteArray m_copy;
};
