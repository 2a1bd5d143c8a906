/*
 * Draws one line of progress, at most once per interval, and takes it away again. update drops
 * calls that come too soon, has text build the line and notes in a shared flag that it is on
 * screen. Clearing goes by that flag, so other code can clear without holding the object.
 */
#include "check/Progress.h"

#include "platform/Console.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr qint64 RedrawMs = 200;
std::atomic<bool> g_onScreen{false};

QByteArray size(qint64 bytes)
{
    static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes);
    int unit = 0;
    // Stops at TiB, the last entry: 1536 gives "1.5 KiB", while 5 PiB stays "5120.0 TiB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return QByteArray::number(value, 'f', unit == 0 ? 0 : 1) + ' ' + units[unit];
}

QByteArray duration(qint64 seconds)
{
    const QByteArray mm = QByteArray::number(seconds / 60 % 60).rightJustified(2, '0');
    const QByteArray ss = QByteArray::number(seconds % 60).rightJustified(2, '0');
    // 3725 seconds give "1:02:05", 65 give "1:05".
    if (seconds >= 3600)
        return QByteArray::number(seconds / 3600) + ':' + mm + ':' + ss;
    return QByteArray::number(seconds / 60) + ':' + ss;
}

} // namespace

void clearProgressLine()
{
    // The exchange lets one caller take the flag, so a drawn line is cleared once however many
    // ask.
    if (g_onScreen.exchange(false))
        Console::clearLine();
}

Progress::Progress(bool shown, qint64 files, qint64 bytes)
    : m_shown(shown), m_files(files), m_bytes(bytes)
{
    m_clock.start();
}

Progress::~Progress()
{
    clear();
}

QByteArray Progress::text(qint64 filesDone, qint64 files, qint64 bytesDone, qint64 bytes,
                          qint64 elapsedMs)
{
    if (files < 0) {
        QByteArray line = QByteArray::number(filesDone) + " files, " + size(bytesDone);
        if (elapsedMs > 0 && bytesDone > 0)
            line += ", " + size(qint64(double(bytesDone) * 1000.0 / double(elapsedMs))) + "/s";
        return line;
    }
    QByteArray line = QByteArray::number(filesDone) + '/' + QByteArray::number(files) + " files, " +
                      size(bytesDone) + " of " + size(bytes);
    // Both tests keep the rate above zero for the division. With 100 of 300 MiB done in 2000 ms,
    // it is 50 MiB/s and "0:04 left".
    if (elapsedMs > 0 && bytesDone > 0) {
        const double rate = double(bytesDone) * 1000.0 / double(elapsedMs);
        line += ", " + size(qint64(rate)) + "/s, " +
                duration(qint64(double(std::max<qint64>(bytes - bytesDone, 0)) / rate + 0.5)) +
                " left";
    }
    return line;
}

void Progress::update(qint64 filesDone, qint64 bytesDone)
{
    if (!m_shown)
        return;
    const qint64 now = m_clock.elapsed();
    // The initial -1 lets the first update draw at once.
    if (m_drawnAt >= 0 && now - m_drawnAt < RedrawMs)
        return;
    m_drawnAt = now;
    // Results written to standard output so far go out first, so that on a terminal none is
    // joined with the line.
    std::fflush(stdout);
    Console::drawLine(text(filesDone, m_files, bytesDone, m_bytes, now));
    g_onScreen = true;
}

void Progress::clear()
{
    if (m_shown)
        clearProgressLine();
}
