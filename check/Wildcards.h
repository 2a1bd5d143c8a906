#pragma once

#include "platform/PathText.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

class FileSystem;

// A Windows shell hands a program its wildcards as typed: the program expands them itself, as
// console programs there do. Elsewhere the shell has expanded them already.

// Whether name matches pattern as Windows matches file names: "*" any run of characters, "?"
// one character, case not counting; a pattern that ends in ".*" also matches a name without a
// dot, so "*.*" matches every name.
bool wildcardMatches(QStringView pattern, QStringView name);

// The operands, each one with "*" or "?" in its last part replaced by the names in its folder
// that match it (files and folders, in the order of their names, case not counting), the folder
// written as it was typed. Only with the Windows style; otherwise the operands as they are.
// A pattern that matches nothing, or whose folder cannot be read, or a match whose name has no
// UTF-8 form, ends it: failed is then that path and why says what is wrong with it, and the
// result is empty.
std::vector<QByteArray> expandedOperands(const std::vector<QByteArray> &operands, FileSystem &fs,
                                         QByteArray &failed, QString &why,
                                         PathStyle style = systemPathStyle());
