#pragma once

// Error codes travel through the program as errno values. A Windows error that has no errno of
// its own travels as WindowsErrorBase + its code, so that "I/O error n" shows Windows' number.
constexpr int WindowsErrorBase = 0x10000;

// The number that a message shows for errorCode.
constexpr int shownErrorNumber(int errorCode)
{
    return errorCode >= WindowsErrorBase ? errorCode - WindowsErrorBase : errorCode;
}

class QString;

// The system's own description of errorCode.
QString systemErrorText(int errorCode);
