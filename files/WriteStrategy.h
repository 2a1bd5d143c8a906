#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>

// One way of giving a file its new text: the writer picks one when it opens the target.
class WriteStrategy
{
public:
    static constexpr qsizetype BufferSize = 64 * 1024;

    WriteStrategy(FileSystem &fs, const QByteArray &target) : m_fs(fs), m_target(target) {}
    virtual ~WriteStrategy() = default;
    WriteStrategy(const WriteStrategy &) = delete;
    WriteStrategy &operator=(const WriteStrategy &) = delete;

    virtual void write(const char *data, qsizetype size) = 0;
    // Writes out the text and makes it the target's; throws EInOutError on failure.
    virtual void commit() = 0;
    // The temporary file while it has a name.
    virtual const QByteArray &temporaryPath() const;
    virtual bool rewritesInPlace() const { return false; }

protected:
    [[noreturn]] void fail(int errorCode);
    // Writes all of data to fd, or fails.
    void writeOut(int fd, const char *data, qsizetype size);

    FileSystem &m_fs;
    const QByteArray m_target; // the target with its links resolved
};

// Text that goes out through a buffer to a descriptor as it comes.
class StreamedWrite : public WriteStrategy
{
public:
    StreamedWrite(FileSystem &fs, const QByteArray &target, int fd);
    ~StreamedWrite() override;

    void write(const char *data, qsizetype size) override;

protected:
    void flush();
    // Closes the descriptor, which is gone afterwards also when close reports a failure.
    void close();

    int m_fd;

private:
    QByteArray m_buffer;
    qsizetype m_used = 0;
};
