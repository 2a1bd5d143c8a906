#pragma once

#include <QByteArray>

#include <new>

// The memory that this process may still take, in bytes: the least of what the system has
// available (MemAvailable), what its control group's limit leaves and what its address-space and
// data-size limits leave. -1 when none of these can be read.
qint64 availableMemory();

// Reading a list stopped because its rows would take more memory than the bound allowed: a
// shortage of memory said before it happens, so the window shows "Out of memory." and the
// command line a message of its own.
class ListTooLarge : public std::bad_alloc
{
public:
    ListTooLarge(const QByteArray &path, qint64 bound);
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};
