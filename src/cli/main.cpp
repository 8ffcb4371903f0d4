// SPDX-License-Identifier: GPL-3.0-or-later
#include <libintl.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "cli/driver.h"
#include "cli/viewer_choice.h"

int main(int argc, char** argv) {
    // A write past a file size limit must fail and be reported, not end the process silently.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    try {
        std::vector<std::string> arguments;
        for (int index = 1; index < argc; ++index)
            arguments.emplace_back(argv[index]);
        return mirva::cli::run(arguments, mirva::cli::open_display);
    } catch (const mirva::base::Failure& failure) {
        (void)std::fprintf(stderr, "%s\n", failure.what());
    } catch (const std::bad_alloc&) {
        // The literal, closed by its NUL, is its own message id; the user's language may not be
        // taken without memory, and then the message stays as it is.
        try {
            mirva::base::use_user_language();
        } catch (...) {
        }
        (void)std::fprintf(
            stderr, "%s\n",
            ::dgettext(mirva::base::MESSAGE_DOMAIN, mirva::base::MSG_NO_MEMORY.data()));
    }
    return 1;
}
