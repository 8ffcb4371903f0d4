// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/shown_frame.h"

#include <algorithm>

#include "screen/framing.h"
#include "screen/render.h"

namespace mirva::testing {

ExpectedFrame colours_of(const std::vector<std::uint8_t>& frame, const screen::Palette& palette) {
    ExpectedFrame colours;
    for (auto index : frame) {
        const screen::Rgb& entry = palette[index];
        // Integer arithmetic rounds down: 63 becomes 255, 32 becomes 8160 / 63 = 129, and 10
        // becomes 40.
        auto scale = [](std::uint8_t value) { return static_cast<std::uint8_t>(value * 255 / 63); };
        colours.push_back({scale(entry.red), scale(entry.green), scale(entry.blue)});
    }
    return colours;
}

ExpectedFrame screen_frame(const screen::ScreenImage& screen, bool phase, std::uint8_t border) {
    // The picture is rendered first and framed after, with the border index filling the margins;
    // only then are the indices turned into colours.
    screen::Picture picture = screen::render_screen(screen, false, false, phase);
    screen::frame_picture(picture.pixels, picture.width, picture.height, border);
    screen::Palette palette{};
    // Entries beyond the Spectrum palette's own stay zero.
    std::copy(screen::spectrum_palette.begin(), screen::spectrum_palette.end(), palette.begin());
    return colours_of(picture.pixels, palette);
}

PcxPicture stripes_picture() {
    PcxPicture pcx{.width = 100, .height = 50};
    pcx.palette = {{40, 80, 120}, {252, 0, 0}, {0, 252, 0}, {0, 0, 252}, {252, 252, 0}};
    // Each pixel takes entry 1 + (x / 10 + y / 10) % 4, so 10x10 squares cycle along diagonals; x
    // = 25, y = 13 gives (2 + 1) % 4 = 3, entry 4. Entry 0 is never drawn.
    for (int y = 0; y < pcx.height; ++y)
        for (int x = 0; x < pcx.width; ++x)
            pcx.pixels.push_back(static_cast<std::uint8_t>(1 + (x / 10 + y / 10) % 4));
    return pcx;
}

ExpectedFrame picture_frame(const PcxPicture& pcx) {
    screen::Picture picture;
    std::copy(pcx.pixels.begin(), pcx.pixels.end(), picture.pixels.begin());
    // Border index 0 makes the margins show the picture's own palette entry 0.
    screen::frame_picture(picture.pixels, pcx.width, pcx.height, 0);
    screen::Palette palette{};
    for (std::size_t index = 0; index < pcx.palette.size(); ++index) {
        const Rgb8& colour = pcx.palette[index];
        // Shifting by 2 turns the file's 8-bit components into 6-bit ones: 252 gives 63, which
        // colours_of scales back to 255.
        palette[index] = {static_cast<std::uint8_t>(colour[0] >> 2),
                          static_cast<std::uint8_t>(colour[1] >> 2),
                          static_cast<std::uint8_t>(colour[2] >> 2)};
    }
    return colours_of(picture.pixels, palette);
}

}  // namespace mirva::testing
