#include "check/Check.h"
#include "check/CommandLine.h"
#include "check/Interrupts.h"
#include "check/Options.h"
#include "check/Progress.h"

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

namespace {

void onStop()
{
    clearProgressLine();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    Interrupts::install(onStop);
    const QList<QByteArray> arguments = commandLineArguments(argc, argv);
    std::vector<const char *> pointers;
    for (const QByteArray &argument : arguments)
        pointers.push_back(argument.constData());
    const Options options = parseOptions(int(pointers.size()), pointers.data());
    if (!options.error.isEmpty()) {
        const QByteArray text = "quorvid-check: " + options.error.toLocal8Bit() +
                                "\nTry 'quorvid-check --help' for more.\n";
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return 2;
    }
    try {
        return runCheck(options);
    } catch (const std::exception &e) {
        // Out of memory, or a thread that could not start: said, never a silent abort.
        onStop();
        const QByteArray text =
            QByteArrayLiteral("quorvid-check: ") +
            (dynamic_cast<const std::bad_alloc *>(&e) ? "out of memory" : e.what()) + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return 2;
    }
}
