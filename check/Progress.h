#pragma once

#include <QByteArray>
#include <QElapsedTimer>

// The progress line on standard error: files and bytes done, the rate and the time left. It is
// redrawn in place at most a few times a second, and cleared before other output and at the end.
class Progress
{
public:
    // files and bytes are the totals, or -1 when they are not known ahead (a folder's tree
    // walked as it is digested): the line then counts without a total or the time left.
    Progress(bool shown, qint64 files, qint64 bytes);
    ~Progress();

    void update(qint64 filesDone, qint64 bytesDone);
    // Removes the line from the terminal, so other text can take its place.
    void clear();

    // The line's text, without the terminal's control bytes.
    static QByteArray text(qint64 filesDone, qint64 files, qint64 bytesDone, qint64 bytes,
                           qint64 elapsedMs);

private:
    bool m_shown;
    qint64 m_files;
    qint64 m_bytes;
    qint64 m_drawnAt = -1;
    QElapsedTimer m_clock;
};

// Clears a progress line from anywhere, a signal's stop included: the bytes of one write.
void clearProgressLine();
