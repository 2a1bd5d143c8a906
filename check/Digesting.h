#pragma once

#include "digest/InOrderDigest.h"

#include <QByteArray>

#include <stdexcept>
#include <vector>

struct Options;

// A shortage of the program's own is no file's verdict: the run ends with it.
class Shortage : public std::runtime_error
{
public:
    Shortage(const QByteArray &path, int error);
};

// Throws Shortage when the file failed for want of descriptors or memory.
void endOnShortage(const QByteArray &path, const FileDigest &result);

// Digests paths in order with the threads the options ask for, and a progress line when it is
// asked for and standard error is a terminal; done(i, result) for each. The line counts the
// bytes as they are read, so that it moves within a large file too.
void digestWithProgress(const Options &options, const std::vector<QByteArray> &paths,
                        const ResultDone &done);
