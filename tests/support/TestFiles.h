#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <functional>

class CellStore;

// The fingerprint text of an empty file (the MD5 of no bytes).
inline const QByteArray EmptyFileFingerprint = "D4:1D:8C:D9:8F:00:B2:04:E9:80:09:98:EC:F8:42:7E";

// Writes bytes to the file at path (file-system bytes), making its folder first; a fixture that
// cannot be written stops the test program. Returns path.
QByteArray writeFile(const QByteArray &path, const QByteArray &bytes);
QByteArray writeFile(const QString &path, const QByteArray &bytes);

// The bytes of the file at path, or "<unreadable>" when it cannot be read.
QByteArray readFile(const QByteArray &path);
QByteArray readFile(const QString &path);

// Every row of the grid, the header row first, as its three cells: one comparison checks a grid.
QList<QByteArrayList> gridRows(const CellStore &cells);

// Runs work in a forked child process, so that what it changes of the process (limits, signals,
// user) stays there, and returns what work returned; a child that ends otherwise gives
// "<child ended: STATUS>".
QByteArray inChildProcess(const std::function<QByteArray()> &work);

// The user ID and group ID of "nobody", for the tests that run as another user.
constexpr unsigned NobodyId = 65534;
