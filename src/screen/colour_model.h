// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "screen/options.h"
#include "screen/palette.h"

namespace mirva::screen {

/// The two colours of a cell as spectrum_palette indices, the bright offset (8) included.
struct InkPaper {
    std::uint8_t ink = 0;
    std::uint8_t paper = 0;
    friend bool operator==(const InkPaper&, const InkPaper&) = default;
};

/// Takes an attribute byte (F B PPP III), -b, -i and the flash phase; returns the ink and paper
/// its cell shows. -b makes every cell bright white ink on black paper; -i swaps ink and paper,
/// and so does phase 1 in a cell whose flash bit is set.
constexpr InkPaper cell_ink_paper(std::uint8_t attribute, bool bw, bool inverse, bool flash_phase) {
    unsigned ink = bw ? 7 : attribute & 0x07u;           // F B PPP III: ink bits.
    unsigned paper = bw ? 0 : (attribute >> 3) & 0x07u;  // Paper bits.
    const unsigned bright = bw || (attribute & 0x40) ? 8 : 0;
    if (inverse)
        std::swap(ink, paper);
    if ((attribute & 0x80) && flash_phase)
        std::swap(ink, paper);
    return {static_cast<std::uint8_t>(ink + bright), static_cast<std::uint8_t>(paper + bright)};
}

/// Takes the components of one colour, each 0..full (63 for a palette colour, 255 for 8-bit
/// RGB); returns them with -b (the grey of their truncated mean, first) and -i (each one's
/// complement to full) applied.
constexpr std::array<std::uint8_t, 3> apply_colour_options(std::array<std::uint8_t, 3> colour,
                                                           const Options& options,
                                                           std::uint8_t full) {
    if (options.bw) {
        const auto grey = static_cast<std::uint8_t>((colour[0] + colour[1] + colour[2]) / 3);
        colour = {grey, grey, grey};
    }
    if (options.inverse) {
        for (std::uint8_t& component : colour)
            component = static_cast<std::uint8_t>(full - component);
    }
    return colour;
}

/// Returns a palette colour of 6-bit components with -b and -i applied.
constexpr Rgb apply_colour_options(Rgb colour, const Options& options) {
    const auto [red, green, blue] =
        apply_colour_options({colour.red, colour.green, colour.blue}, options, 63);
    return {red, green, blue};
}

/// Applies -b and -i to every colour of a picture's palette of 6-bit components.
inline void apply_palette_options(Palette& palette, const Options& options) {
    for (Rgb& entry : palette)
        entry = apply_colour_options(entry, options);
}

}  // namespace mirva::screen
