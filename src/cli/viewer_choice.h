// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "cli/options.h"
#include "display/display.h"

namespace mirva::cli {

/// Returns the display a source is shown on: with --terminal the terminal; otherwise a window
/// or the console's screen where SDL opens one, and the terminal where it does not. Fails with
/// "No se puede iniciar el modo grafico" when neither can be had, and with "No se encuentra la
/// biblioteca %s" when the terminal viewer's library is missing.
std::unique_ptr<display::Display> open_display(Viewer viewer);

}  // namespace mirva::cli
