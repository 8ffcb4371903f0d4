// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "fit/pair_search.h"
#include "screen/options.h"
#include "screen/rgb_picture.h"
#include "screen/screen_image.h"

namespace mirva::fit {

/// Takes a 256x192 picture (-b and -i already applied to its colours) and a dithering mode;
/// returns the screen whose cells hold, each in two colours of one brightness, the picture
/// dithered in that mode. Dither::none is the fit of rgb_picture_to_screen.
/// Floyd-Steinberg chooses every cell's pair by the dithered result it gives (search_pairs);
/// Atkinson's and the ordered dithering take each cell's first choice.
screen::ScreenImage dither_to_screen(const screen::RgbPicture& picture, screen::Dither mode);

/// Takes a 256x192 picture and its blurred_picture; returns its cells' choices of pair,
/// row-major: every pair ranked by how near the mixtures of its two colours come to the cell's
/// blurred picture.
std::vector<CellChoices> cell_choices(const screen::RgbPicture& picture,
                                      const std::vector<Colour>& blurred);

/// dither_to_screen with the picture's blurred_picture and the cells' choices given, and the
/// search's effort for floyd.
screen::ScreenImage dither_to_screen(const screen::RgbPicture& picture, screen::Dither mode,
                                     const std::vector<Colour>& blurred,
                                     const std::vector<CellChoices>& choices,
                                     const SearchEffort& effort);

}  // namespace mirva::fit
