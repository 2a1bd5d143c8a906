#pragma once

// Path bytes and Windows' UTF-16 names, and Windows' error codes, for the Windows files only.

#include <QByteArray>

#include <string>

#include <windows.h>

// The path bytes as a UTF-16 name: UTF-8, or the ANSI code page when they are no valid UTF-8.
std::wstring widePath(const QByteArray &path);

// A UTF-16 name as path bytes (UTF-8). A lone surrogate has no UTF-8 form; ok is then false.
QByteArray pathOfWide(const wchar_t *name, int length, bool *ok = nullptr);

// The program's error code for a Windows error: the errno value where the program tells the
// failure apart (missing, no access, too many files, exists, unsupported), otherwise
// WindowsErrorBase + the Windows code, so that messages show Windows' own number.
int errorOfWindows(DWORD error);
inline int lastError()
{
    return errorOfWindows(::GetLastError());
}
