#pragma once

#include <QByteArray>

#include <optional>

// Windows' profile function, GetPrivateProfileStringA, where the system has one: one call, and
// the bytes it wrote into a buffer of bufferSize bytes, up to the count it returned. A null key
// asks for the key names of section, each ended by a NUL. Nothing where the system has no such
// function: there ProfileFile reads the file by the same rules itself.
std::optional<QByteArray> systemProfileString(const QByteArray &path, const char *section,
                                              const char *key, const QByteArray &defaultValue,
                                              int bufferSize);
