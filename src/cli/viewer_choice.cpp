// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/viewer_choice.h"

#include "base/messages.h"
#include "display/sdl.h"
#include "display/terminal.h"

namespace mirva::cli {

std::unique_ptr<display::Display> open_display(const screen::Options& options) {
    // The window's title and the terminal's characters follow the user's locale.
    base::use_user_language();
    if (options.viewer == screen::Viewer::automatic) {
        if (auto window = display::open_shown_sdl_display())
            return window;
    }
    return display::open_terminal_display();
}

}  // namespace mirva::cli
