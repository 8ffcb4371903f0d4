// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/usage.h"

#include "base/failure.h"
#include "base/messages.h"
#include "base/usage_messages.h"

namespace mirva::cli {

// With no arguments, the problem reported is the missing source.
void usage() {
    usage(base::MSG_MISSING_SOURCE, "");
}

void usage(std::string_view problem, std::string_view argument) {
    // Without translated messages, fatal reports the old banner with its version. Otherwise a
    // single Failure carries the formatted problem, a newline and the translated pointer to
    // --help.
    if (!base::messages_translated())
        base::fatal(USAGE_BANNER, PROGRAM_VERSION);
    throw base::Failure(base::format_message(base::translate(problem), argument) + "\n" +
                        std::string(base::translate(base::MSG_TRY_HELP)));
}

}  // namespace mirva::cli
