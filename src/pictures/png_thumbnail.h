// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "screen/options.h"
#include "screen/screen_image.h"

namespace mirva::pictures {

/// The size of the thumbnail of a screen with its border (320x240) at most side pixels a side
/// (1..MAX_THUMBNAIL_SIDE): the border's size times the largest whole scale up to MAX_SCALE that
/// fits, or, below 320, side x three quarters of side, rounded and at least 1.
screen::PictureSize thumbnail_size(int side);

/// Takes a screen, its border colour and the options, whose thumbnail is 1..MAX_THUMBNAIL_SIDE;
/// returns the bytes of a PNG file of the screen with its border, of thumbnail_size: the
/// indexed PNG write_png_screen makes at a whole scale, or below 320 pixels the picture scaled
/// down by area averaging as 8-bit RGB. -b and -i apply; --scale, --border and --flash do not.
std::vector<std::uint8_t> write_png_thumbnail(const screen::ScreenImage& screen,
                                              std::uint8_t border_colour,
                                              const screen::Options& options);

}  // namespace mirva::pictures
