// Digests the files named on the command line with TMD5 and prints them as md5sum does; the
// peak resident set size goes to stderr, so a script can compare it across file sizes.
#include "digest/MD5.h"

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        TMD5 md5;
        TMD5Digest digest{};
        md5.InputType = SourceFile;
        md5.InputFilePath = argv[i];
        md5.OutputDigest = &digest;
        if (!md5.ComputeDigest()) {
            std::fprintf(stderr, "md5bench: %s: cannot read\n", argv[i]);
            status = 1;
            continue;
        }
        for (const quint8 byte : digest)
            std::printf("%02x", byte);
        std::printf("  %s\n", argv[i]);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak RSS: %ld KiB\n", usage.ru_maxrss);
    return status;
}
