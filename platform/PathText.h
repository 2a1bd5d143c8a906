#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// Paths as the program keeps them (in cells and lists) are bytes: on Linux the file system's own,
// on Windows UTF-8. These turn them into text for display and for Qt, and back.
// On Windows a path that is not valid UTF-8 (a list written by an older program) is read in the
// ANSI code page.
QByteArray pathFromText(const QString &text);
QString textOfPath(const QByteArray &path);

// Whether the bytes are valid UTF-8 (no stray, cut or overlong sequence, no surrogate): on
// Windows the test between a name in UTF-8 and one in the ANSI code page. The decoder decodes
// only when its result becomes a QString, so its error is known after that.
inline bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// How the system's users write paths: with "/" (POSIX), or with "\" and drive letters (Windows).
enum class PathStyle { Posix, Windows };
PathStyle systemPathStyle();

// Whether text survives the trip to path bytes and back unchanged (on Windows a name with a lone
// UTF-16 surrogate does not).
inline bool pathKeepsText(const QString &text)
{
    return textOfPath(pathFromText(text)) == text;
}
