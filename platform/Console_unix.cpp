/*
 * Sends ordinary text through stdio's buffers, but the progress line straight to the error
 * descriptor, bypassing stdio and its locks.
 */
#include "platform/Console.h"

#include <QByteArray>

#include <cstdio>

#include <unistd.h>

namespace Console {

namespace {

int descriptorOf(Stream stream)
{
    return stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

// The bytes of one write each time, so a stop's clearing never waits for a lock.
void writeAll(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(STDERR_FILENO, bytes.data() + done, size_t(bytes.size() - done));
        // A short write goes on with the rest; a failure, an interrupted call included, drops the
        // remainder.
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

bool isTerminal(Stream stream)
{
    return ::isatty(descriptorOf(stream)) == 1;
}

void write(Stream stream, QByteArrayView text)
{
    std::fwrite(text.data(), 1, size_t(text.size()), stream == Stream::Output ? stdout : stderr);
}

void drawLine(QByteArrayView text)
{
    QByteArray line;
    line.reserve(text.size() + 4);
    line += '\r';
    line += text;
    // Erases from the cursor to the line's end, so nothing of a longer previous text stays
    // visible.
    line += "\033[K";
    writeAll(line);
}

void clearLine()
{
    writeAll("\r\033[K");
}

} // namespace Console
