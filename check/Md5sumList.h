#pragma once

#include "digest/MD5.h"

#include <QByteArray>

#include <optional>
#include <vector>

class FileSystem;

// The list format of coreutils' md5sum: per line 32 hexadecimal digits, a blank, a blank or "*"
// (text or binary mode, the same to us) and the name to the line's LF. A name with a newline or
// a CR or a backslash is written with "\n", "\r" and "\\", and its line begins with a backslash.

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

// head and then name, as md5sum's lines show a name: a name that needs escaping is written
// escaped, and the line then begins with a backslash. No LF.
QByteArray nameLine(const QByteArray &head, const QByteArray &name);

// The line of one file, LF included.
QByteArray md5sumLine(const TMD5Digest &digest, const QByteArray &name);

// Parses one line without its LF, as md5sum -c does: a CR at its end is dropped, upper-case
// digits are accepted. Nothing for an empty line or a "#" comment.
std::optional<Md5sumRow> parseMd5sumLine(QByteArray line);

// Every row of the list at path; failures throw EInOutError.
std::vector<Md5sumRow> readMd5sumList(const QByteArray &path, FileSystem &fs);
