// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "screen/palette.h"
#include "screen/rgb_picture.h"

namespace mirva::fit {

/// A colour as gamma-encoded sRGB components 0..255, or as CIELAB L*, a*, b*.
using Colour = std::array<float, 3>;

/// Takes an sRGB colour (components 0..255, D65 white); returns its CIELAB value, with the
/// transfer function and cube root taken from tables (to about 0.1 in L*).
Colour lab_colour(const Colour& srgb);

/// The Spectrum colour of palette index 0 to 15, as sRGB components.
inline Colour spectrum_colour(std::uint8_t index) {
    const auto rgb = screen::widen_colour(screen::spectrum_palette[index]);
    return {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])};
}

/// The 16 Spectrum colours in CIELAB, by palette index.
const std::array<Colour, 16>& spectrum_labs();

/// The distance of two CIELAB colours (CIE76).
inline float lab_distance(const Colour& a, const Colour& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

/// Takes a 256x192 picture; returns its colours blurred by a Gaussian of sigma 1 pixel (the
/// picture's edge mirrored), row-major.
std::vector<Colour> blurred_picture(const screen::RgbPicture& picture);

/// Takes a 256x192 picture's blurred colours (blurred_picture); returns them averaged over each
/// 2x2 block, in CIELAB: 128x96 colours, row-major.
std::vector<Colour> blurred_lab_blocks(const std::vector<Colour>& blurred);

}  // namespace mirva::fit
