#pragma once

// Path bytes and Windows' UTF-16 names, and Windows' error codes, for the Windows files only.

#include <QByteArray>

#include <string>

#include <windows.h>

// The path bytes as a UTF-16 name: UTF-8, or the ANSI code page when they are no valid UTF-8;
// a long path in its extended form (below), so that Windows takes it whatever its length.
std::wstring widePath(const QByteArray &path);

// Windows' file functions refuse a path of MAX_PATH characters or more (a folder to be made, of
// MAX_PATH - 12) unless it is written in its extended form, \\?\C:\... or \\?\UNC\server\share\...,
// which Windows takes as it stands, up to 32767 characters. A path that long is made absolute,
// its "/", "." and ".." resolved, and put in that form; a shorter one stays as it is.
std::wstring extendedPath(const std::wstring &path);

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
