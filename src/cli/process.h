// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace mirva::cli {

/// Sets the effective (and saved) user and group ids to the real ones for good; fails with
/// "Error interno".
void drop_privileges();

/// Throws away input typed ahead on a terminal standard input; does nothing otherwise.
void drain_terminal_input();

}  // namespace mirva::cli
