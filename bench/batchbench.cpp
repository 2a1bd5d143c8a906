// Digests the files named in a list with the batch pass and prints them as md5sum does, so that
// its output can be compared with md5sum's and its time with md5sum's over the same files.
//
//   batchbench [--engine automatic|scalar|16|24|32|48] LIST
//
// LIST holds the names, each ended by a zero byte (find -print0); "-" reads them from standard
// input. The pass's own time, the engine and the peak RSS go to stderr.
#include "digest/MD5Batch.h"
#include "platform/SystemError.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

// Returns 2 so that main can pass it straight on; an unreadable list gives the same status, while
// 1 means that some file could not be digested.
int usage()
{
    std::fprintf(stderr, "usage: batchbench [--engine automatic|scalar|16|24|32|48] LIST\n");
    return 2;
}

const char *faultName(FileDigest::Fault fault)
{
    switch (fault) {
    case FileDigest::Fault::None:
        return "no fault";
    case FileDigest::Fault::Missing:
        return "missing";
    case FileDigest::Fault::NotRegular:
        return "not a regular file";
    case FileDigest::Fault::Unreadable:
        return "unreadable";
    }
    // Reached only by a value outside the cases above.
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    MD5Batch::Engine engine = MD5Batch::Engine::Automatic;
    int arg = 1;
    // The option counts only if a value follows it; a lone "--engine" is taken as LIST.
    if (arg + 1 < argc && std::strcmp(argv[arg], "--engine") == 0) {
        const QByteArray name = argv[arg + 1];
        if (name == "automatic")
            engine = MD5Batch::Engine::Automatic;
        else if (name == "scalar")
            engine = MD5Batch::Engine::Scalar;
        else if (name == "16")
            engine = MD5Batch::Engine::Lanes16;
        else if (name == "24")
            engine = MD5Batch::Engine::Lanes24;
        else if (name == "32")
            engine = MD5Batch::Engine::Lanes32;
        else if (name == "48")
            engine = MD5Batch::Engine::Lanes48;
        else
            return usage();
        arg += 2;
    }
    // Exactly one argument must be left: "--engine 16 LIST" has argc 4 and arg 3 here, a bare LIST
    // argc 2 and arg 1.
    if (arg + 1 != argc)
        return usage();

    QFile list;
    bool opened = false;
    if (std::strcmp(argv[arg], "-") == 0) {
        opened = list.open(stdin, QIODevice::ReadOnly);
    } else {
        list.setFileName(QFile::decodeName(argv[arg]));
        opened = list.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        std::fprintf(stderr, "batchbench: cannot read %s\n", argv[arg]);
        return 2;
    }
    // Each name ends in a zero byte, so "a\0b\0" splits into "a", "b" and an empty last piece,
    // which is dropped. Empty input leaves no names, and a last name without its zero is kept.
    QByteArrayList names = list.readAll().split('\0');
    if (!names.isEmpty() && names.constLast().isEmpty())
        names.removeLast();

    // Static because stdout still uses the buffer when it is closed at exit, after main's locals
    // are gone. It must be set before anything is written to stdout.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    MD5Batch batch(engine);
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    // Both callbacks look names up by index, so the list must stay unchanged until the pass
    // returns.
    batch.digestFiles(
        names.size(), [&names](qsizetype i) { return names.at(i); },
        [&](qsizetype i, const FileDigest &result) {
            // A failed file gets a line on stderr and none on stdout, and turns the exit status to
            // 1.
            if (!result.ok()) {
                std::fprintf(stderr, "batchbench: %s: %s (%s)\n", names.at(i).constData(),
                             faultName(result.fault), systemErrorText(result.systemError).toLocal8Bit().constData());
                status = 1;
                return;
            }
            // 32 hex digits and two spaces with no closing zero, hence fwrite with the size.
            char line[34];
            static const char digits[] = "0123456789abcdef";
            for (int b = 0; b < 16; ++b) {
                // High half first: a byte of 0xa7 becomes "a7".
                line[2 * b] = digits[result.digest[size_t(b)] >> 4];
                line[2 * b + 1] = digits[result.digest[size_t(b)] & 15];
            }
            line[32] = ' ';
            line[33] = ' ';
            std::fwrite(line, 1, sizeof line, stdout);
            std::fwrite(names.at(i).constData(), 1, size_t(names.at(i).size()), stdout);
            std::fputc('\n', stdout);
        });
    // Flushed before the clock is read, so the time includes writing the digests but not reading
    // the list.
    std::fflush(stdout);
    const qint64 nanoseconds = timer.nsecsElapsed();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "%lld files in %.3f s, %s, %d lanes; peak RSS: %ld KiB\n",
                 qlonglong(names.size()), double(nanoseconds) / 1e9,
                 MD5Batch::kernelName(batch.kernel()), batch.laneCount(), usage.ru_maxrss);
    return status;
}
