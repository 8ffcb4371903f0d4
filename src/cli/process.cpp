// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/process.h"

#include <sys/auxv.h>
#include <termios.h>
#include <unistd.h>

#include "base/failure.h"

namespace mirva::cli {

void drop_privileges() {
    // The kernel marks a start as secure when the real and effective ids differ; otherwise every
    // id is already the caller's and there is nothing to give up.
    if (::getauxval(AT_SECURE) == 0)
        return;
    gid_t group = ::getgid();
    uid_t user = ::getuid();
    if (::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
        base::error(base::MSG_INTERNAL);
}

void drain_terminal_input() {
    if (::isatty(STDIN_FILENO))
        ::tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace mirva::cli
