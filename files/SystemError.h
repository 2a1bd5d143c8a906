#pragma once

#include <QString>

// A message keeps the cause of the failed system call behind it, so that the user reads why:
// "Failed to create key Settings: No space left on device". errorCode 0 means there was none,
// and the message stands alone.
QString withCause(const QString &message, int errorCode);

// The system's text for an errno value: "No space left on device".
QString systemErrorText(int errorCode);
