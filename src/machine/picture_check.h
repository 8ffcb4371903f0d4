// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "screen/screen_image.h"

namespace mirva::machine {

/// Whether screen shows a picture: not when it is one colour, nor when all it shows besides
/// blank cells is text in the font of rom (the ROM's own messages, such as "Program:" and
/// "Bytes:") on one colour for the upper screen and one for the lower two lines.
bool shows_picture(const screen::ScreenImage& screen, std::span<const std::uint8_t> rom);

}  // namespace mirva::machine
