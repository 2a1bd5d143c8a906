#pragma once

#include <QString>

// A message keeps the cause of the failed system call behind it, so that the user reads why:
// "Failed to create key Settings: No space left on device". errorCode 0 means there was none,
// and the message stands alone.
QString withCause(const QString &message, int errorCode);

// The system's text for an errno value: "No space left on device".
QString systemErrorText(int errorCode);

// Error codes travel through the program as errno values. A Windows error that has no errno of
// its own travels as WindowsErrorBase + its code, so that "I/O error n" shows Windows' number.
constexpr int WindowsErrorBase = 0x10000;

// The number that a message shows for errorCode.
constexpr int shownErrorNumber(int errorCode)
{
    return errorCode >= WindowsErrorBase ? errorCode - WindowsErrorBase : errorCode;
}
