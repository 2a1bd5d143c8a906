#pragma once

#include "digest/MD5.h"
#include "platform/PathText.h"

#include <QByteArray>

#include <optional>
#include <vector>

class FileSystem;

// The list format of coreutils' md5sum: per line 32 hexadecimal digits, a blank, a blank or "*"
// (text or binary mode, the same to us) and the name to the line's LF; or the BSD line that
// md5sum --tag writes, "MD5 (NAME) = HEX". A name with a newline or a CR or a backslash is written
// with "\n", "\r" and "\\", and its line begins with a backslash.

struct Md5sumRow
{
    QByteArray name;     // unescaped
    TMD5Digest digest{}; // valid when formed
    bool formed = false; // false: the line is not in the format
    qsizetype lineNumber = 0;
};

// Whether a name must be written escaped: it holds a newline, a CR or a backslash.
bool needsEscaping(const QByteArray &name);
// The name with "\\", "\n" and "\r" for backslash, newline and CR.
QByteArray escapedName(const QByteArray &name);
// head and then name; with escape, the name escaped and a backslash before head, as md5sum marks
// such a line.
QByteArray markedLine(QByteArrayView head, const QByteArray &name, bool escape);

// The line of one file, its end (LF, or NUL with zero) included; tag: the BSD line. A name that
// needs escaping is written escaped and its line begins with a backslash; with zero, every name
// is written as it is. With the Windows style every "\" of the name is written as "/", which
// Windows reads as well and md5sum -c elsewhere needs, so the list travels.
QByteArray md5sumLine(const TMD5Digest &digest, const QByteArray &name, bool tag = false,
                      bool zero = false, PathStyle style = systemPathStyle());

// Reads the lines of one list as md5sum -c does: leading blanks and tabs are skipped, a CR at a
// line's end is dropped, upper-case digits are accepted, both md5sum's lines and BSD lines are
// read. A line of a digest, one blank and the name (no mode character) is read as such only
// while no line of the list has had the mode character, and the other way round.
class Md5sumLineReader
{
public:
    // One line without its LF; nothing for an empty line or a "#" comment.
    std::optional<Md5sumRow> parse(QByteArray line);

private:
    int m_bareNames = -1; // unknown, 0: lines have the mode character, 1: they do not
};

// Every row of the list at path ("-": standard input); failures throw EInOutError. A FIFO waits
// for its writer, a character device that is not a terminal is refused
// (CharacterDeviceRefused), and a list longer than mostBytes (unless negative) throws
// ListTooLarge.
std::vector<Md5sumRow> readMd5sumList(const QByteArray &path, FileSystem &fs, qint64 mostBytes);

// The lines of the list at path ("-": standard input) one after another, as readMd5sumList reads
// them, without holding more than a block of the text and the line at hand; failures throw
// EInOutError (a FIFO waits for its writer, a character device that is not a terminal is
// refused), and a line longer than longestLine (unless negative) throws ListTooLarge.
class Md5sumListReader
{
public:
    Md5sumListReader(const QByteArray &path, FileSystem &fs, qint64 longestLine);
    ~Md5sumListReader();
    Md5sumListReader(const Md5sumListReader &) = delete;
    Md5sumListReader &operator=(const Md5sumListReader &) = delete;

    // The row of the next line that is not empty or a comment; nothing at the end.
    std::optional<Md5sumRow> next();

private:
    bool nextLine(QByteArray &line);

    FileSystem &m_fs;
    QByteArray m_path;
    qint64 m_longest;
    int m_fd = -1;
    QByteArray m_block;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    bool m_ended = false;
    qsizetype m_lineNumber = 0;
    Md5sumLineReader m_parser;
};

