/*
 * Carries the program's results and messages to its two streams. Results are built by resultLine
 * and go through writeOut; messages gain the program's name and, where given, a path, then go
 * through writeError. Both writers pass the text through terminalText when their stream is a
 * terminal, so the builders need not think about control characters. Exceptions are turned into
 * text first, by systemMessage or systemMessageText.
 */
#include "check/Output.h"

#include "check/Progress.h"
#include "check/ShownName.h"
#include "files/InOutError.h"
#include "platform/Console.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <cstdio>

namespace {

bool outputIsTerminal()
{
    // Asked once, at the first call, and kept for the rest of the run.
    static const bool terminal = Console::isTerminal(Console::Stream::Output);
    return terminal;
}

bool errorsAreTerminal()
{
    static const bool terminal = Console::isTerminal(Console::Stream::Error);
    return terminal;
}

// The length of the UTF-8 sequence at text[i] (2 to 4), or 0 when none starts there.
qsizetype utf8Length(const QByteArray &text, qsizetype i)
{
    // Reads 0 past the end, so a sequence cut off by the end of the text fails the continuation
    // test below and needs no length check.
    const auto byte = [&](qsizetype at) { return at < text.size() ? quint8(text[at]) : 0; };
    const quint8 first = byte(i);
    qsizetype length = 0;
    if (first >= 0xC2 && first <= 0xDF)
        length = 2;
    else if (first >= 0xE0 && first <= 0xEF)
        length = 3;
    else if (first >= 0xF0 && first <= 0xF4)
        length = 4;
    else
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    const quint8 second = byte(i + 1);
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second > 0x9F) ||
        (first == 0xF0 && second < 0x90) || (first == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

void appendOctal(QByteArray &to, quint8 byte)
{
    to += '\\';
    // Three bits a digit, always three digits: 0x9B gives 2, 3 and 3, so "\233".
    to += char('0' + (byte >> 6));
    to += char('0' + ((byte >> 3) & 7));
    to += char('0' + (byte & 7));
}

} // namespace

QByteArray terminalText(const QByteArray &text)
{
    QByteArray shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const quint8 c = quint8(text[i]);
        // A CR passes only directly before LF. A lone one would move the cursor back and let the
        // rest overwrite the line, so it falls to the next branch and becomes "\015".
        if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            shown += char(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            appendOctal(shown, c);
            ++i;
        } else if (c < 0x80) {
            shown += char(c);
            ++i;
        } else if (const qsizetype length = utf8Length(text, i); length == 0) {
            appendOctal(shown, c);
            ++i;
        } else if (c == 0xC2 && quint8(text[i + 1]) < 0xA0) {
            // U+0080 to U+009F: the C1 controls, which some terminals obey as ESC sequences.
            appendOctal(shown, c);
            // utf8Length has just returned 2 here, so the second byte exists. Both bytes are
            // shown: U+009B becomes "\302\233".
            appendOctal(shown, quint8(text[i + 1]));
            i += 2;
        } else {
            shown.append(text.constData() + i, length);
            i += length;
        }
    }
    return shown;
}

void writeOut(const QByteArray &bytes)
{
    // To a pipe or a file the bytes go exactly as they are, for the program that reads them.
    Console::write(Console::Stream::Output, outputIsTerminal() ? terminalText(bytes) : bytes);
}

void writeError(const QByteArray &bytes)
{
    // Pushes out results still buffered in stdout, so that a message appears after the results
    // that came before it.
    std::fflush(stdout);
    Console::write(Console::Stream::Error, errorsAreTerminal() ? terminalText(bytes) : bytes);
}

void message(const QByteArray &text)
{
    // writeError does not remove the progress line itself; without this the message would be
    // joined to it.
    clearProgressLine();
    writeError("quorvid-check: " + text + '\n');
}

void message(const QByteArray &path, const QByteArray &text)
{
    message(shownPath(path) + ": " + text);
}

void message(const QByteArray &path, const QString &text)
{
    message(path, text.toUtf8());
}

QString systemMessage(const Exception &e)
{
    // Tested before the error code, so a refused device keeps its own reason.
    if (dynamic_cast<const CharacterDeviceRefused *>(&e))
        return QString::fromLatin1(CharacterDeviceRefused::Reason);
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return systemErrorText(io->ErrorCode());
    return e.Message();
}

QByteArray systemMessageText(const Exception &e)
{
    QByteArray text = systemMessage(e).toUtf8();
    if (const auto *undone = dynamic_cast<const SaveNotUndone *>(&e))
        text += "; " + SaveNotUndone::consequence(undone->copy().isEmpty()
                                                      ? QByteArray()
                                                      : shownPath(undone->copy()));
    return text;
}

QByteArray resultLine(const char *verdict, const QByteArray &name, const QString &reason, bool zero)
{
    QByteArray line = nameLine(verdict, name, zero);
    if (!reason.isEmpty())
        line += ": " + reason.toUtf8();
    // A char is appended, not a string, so the NUL becomes part of the bytes.
    line += zero ? '\0' : '\n';
    return line;
}
