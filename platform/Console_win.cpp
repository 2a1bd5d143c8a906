#include "platform/Console.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <string>

#include <windows.h>

namespace Console {

namespace {

HANDLE handleOf(Stream stream)
{
    return ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// A console answers GetConsoleMode; a file, a pipe and NUL do not (msvcrt's _isatty says yes to
// NUL, which is a character device).
bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool consoleOf(Stream stream)
{
    static const bool output = isConsole(handleOf(Stream::Output));
    static const bool error = isConsole(handleOf(Stream::Error));
    return stream == Stream::Output ? output : error;
}

bool writeWide(HANDLE handle, const std::wstring &text)
{
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        // The console takes a limited amount at a time.
        const DWORD n = DWORD(std::min<size_t>(text.size() - done, 8192));
        if (!::WriteConsoleW(handle, text.data() + done, n, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

std::wstring wideOf(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

// How many columns the progress line took, to blank them again.
std::atomic<int> g_drawn{0};

int consoleWidth()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(handleOf(Stream::Error), &info))
        return 80;
    return std::max(1, info.srWindow.Right - info.srWindow.Left + 1);
}

} // namespace

bool isTerminal(Stream stream)
{
    return consoleOf(stream);
}

void write(Stream stream, QByteArrayView text)
{
    FILE *file = stream == Stream::Output ? stdout : stderr;
    if (!consoleOf(stream) || !writeWide(handleOf(stream), wideOf(text)))
        std::fwrite(text.data(), 1, size_t(text.size()), file);
}

// The console's own terms: a carriage return, the text, and blanks over what is left of the
// last one; the cursor stays on the line. The line stays one column short of the window, so it
// never wraps.
void drawLine(QByteArrayView text)
{
    const int width = consoleWidth() - 1;
    std::wstring line = wideOf(text).substr(0, size_t(width));
    const int drawn = g_drawn.exchange(int(line.size()));
    if (drawn > int(line.size()))
        line.append(size_t(drawn - int(line.size())), L' ');
    line.insert(line.begin(), L'\r');
    writeWide(handleOf(Stream::Error), line);
}

void clearLine()
{
    const int drawn = g_drawn.exchange(0);
    std::wstring blank(size_t(drawn), L' ');
    writeWide(handleOf(Stream::Error), L'\r' + blank + L'\r');
}

} // namespace Console
