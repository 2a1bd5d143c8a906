/*
 * Runs the chosen action, then flushes standard output, whose failure overrides the action's
 * status.
 */
#include "check/Check.h"

#include "check/Create.h"
#include "check/Options.h"
#include "check/Output.h"
#include "check/Verify.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>

int runCheck(const Options &options)
{
    int status = 0;
    switch (options.action) {
    case Options::Action::Help:
        writeOut(helpText());
        break;
    case Options::Action::Version:
        writeOut(versionText());
        break;
    case Options::Action::Verify:
        status = verifyLists(options);
        break;
    case Options::Action::Create:
        status = createList(options);
        break;
    }
    // Output is buffered, so a full disk may show only at this flush; ferror catches a write that
    // failed earlier. Either gives 2, even after a successful action.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        message(QByteArrayLiteral("cannot write the results: ") + systemErrorText(errno).toLocal8Bit());
        return 2;
    }
    return status;
}
