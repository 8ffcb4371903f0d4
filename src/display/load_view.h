// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "display/display.h"
#include "machine/load.h"
#include "screen/options.h"
#include "screen/screen_image.h"

namespace mirva::display {

/// A Spectrum's frames come 50 times a second; its flashing cells turn every 16 frames.
inline constexpr int LOAD_FRAME_MILLISECONDS = 20;
inline constexpr int FLASH_FRAMES = 16;
/// Going as fast as it can, a load is shown this often.
inline constexpr int FAST_FRAME_MILLISECONDS = 40;

/// The 320x200 frame of a load's frame: the screen (its flashing cells in flash_phase) inside
/// the border as the beam drew it, each border pixel in the colour of the last write before the
/// beam reached it (2 pixels a T-state; the frame's top row is 4 lines above the screen's).
screen::Picture render_load_frame(const machine::LoadFrame& frame, const screen::Options& options,
                                  bool flash_phase);

/// What a load leaves: the screen and its border.
struct LoadedScreen {
    screen::ScreenImage screen{};
    std::uint8_t border_colour = 0;
};

/// Shows a load on display as it happens, at the Spectrum's speed: load runs it with the watcher
/// it is given. A key makes it go as fast as it can; Escape or q stops showing it, and the rest
/// runs unseen. Then the screen it leaves is shown, its cells flashing, until a key is pressed.
/// Closing the window (or Control-C, which SDL turns into that) declines the load at once and
/// shows nothing more. A failure of load leaves the display in text mode.
void watch_load(Display& display, const screen::Options& options,
                const std::function<LoadedScreen(const machine::LoadWatcher&)>& load);

}  // namespace mirva::display
