#pragma once

#include <QString>

#include <optional>

// A message keeps the cause of the failed system call behind it, so that the user reads why:
// "Failed to create key Settings: No space left on device". errorCode 0 means there was none,
// and the message stands alone.
QString withCause(const QString &message, int errorCode);

// The user's words for a failed system call's code, on every system and in every message:
// "No space left on device". The one place that asks the system for them.
QString systemErrorText(int errorCode);

// Error codes travel through the program as errno values. A Windows error that has no errno of
// its own travels as WindowsErrorBase + its code, so that "I/O error n" shows Windows' number.
constexpr int WindowsErrorBase = 0x10000;

// The number that a message shows for errorCode.
constexpr int shownErrorNumber(int errorCode)
{
    return errorCode >= WindowsErrorBase ? errorCode - WindowsErrorBase : errorCode;
}

// The system's own words for a code of its own (Windows' codes, above WindowsErrorBase); nothing
// for an errno value. systemErrorText asks it first.
std::optional<QString> nativeErrorText(int errorCode);
