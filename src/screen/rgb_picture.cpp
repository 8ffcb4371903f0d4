// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/rgb_picture.h"

#include <algorithm>
#include <cassert>

#include "screen/colour_model.h"

namespace mirva::screen {

namespace {

// The levels of the display's colour cube when a picture holds more than 256 colours.
inline constexpr std::array<unsigned, 3> CUBE_LEVELS{6, 7, 6};

// Rounds a 0..255 component to the nearest of levels steps, halves up: with 7 levels, 128 gives
// (768 + 127) / 255 = 3 and 255 gives 6.
unsigned cube_level(std::uint8_t component, unsigned levels) {
    return (component * (levels - 1) + 127) / 255;
}

// Red is the most significant digit and blue the least, the order in which cube_palette fills its
// entries.
std::uint8_t cube_index(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const unsigned index =
        (cube_level(red, CUBE_LEVELS[0]) * CUBE_LEVELS[1] + cube_level(green, CUBE_LEVELS[1])) *
            CUBE_LEVELS[2] +
        cube_level(blue, CUBE_LEVELS[2]);
    return static_cast<std::uint8_t>(index);  // At most 6 x 7 x 6 - 1 = 251.
}

Palette cube_palette() {
    Palette palette{};
    auto component = [](unsigned level, unsigned levels) {
        // Spreads the steps over 0..63 with rounding: with 7 levels, step 3 gives (189 + 3) / 6 =
        // 32.
        return static_cast<std::uint8_t>((level * 63 + (levels - 1) / 2) / (levels - 1));
    };
    for (unsigned r = 0; r < CUBE_LEVELS[0]; ++r) {
        for (unsigned g = 0; g < CUBE_LEVELS[1]; ++g) {
            for (unsigned b = 0; b < CUBE_LEVELS[2]; ++b) {
                // Fills indices 0..251; entries 252 to 255 keep the black of Palette{}.
                palette[(r * CUBE_LEVELS[1] + g) * CUBE_LEVELS[2] + b] = {
                    component(r, CUBE_LEVELS[0]), component(g, CUBE_LEVELS[1]),
                    component(b, CUBE_LEVELS[2])};
            }
        }
    }
    return palette;
}

}  // namespace

// Returns a 256x192 canvas of the margin colour with the picture centred on it; a picture already
// 256x192 comes back unchanged. Sizes must lie within 256x192, which assert checks.
RgbPicture centre_rgb_picture(RgbPicture picture) {
    assert(picture.width >= 0 && picture.width <= SCREEN_WIDTH);
    assert(picture.height >= 0 && picture.height <= SCREEN_HEIGHT);
    if (picture.width == SCREEN_WIDTH && picture.height == SCREEN_HEIGHT)
        return picture;
    RgbPicture result{SCREEN_WIDTH, SCREEN_HEIGHT, {}, picture.margin};
    result.rgb.resize(3 * SCREEN_PIXELS);
    // at % 3 picks the margin's red, green or blue for each byte.
    for (std::size_t at = 0; at < result.rgb.size(); ++at)
        result.rgb[at] = picture.margin[at % 3];
    if (picture.width == 0 || picture.height == 0)
        return result;
    // The placement of crop_to_screen: an odd height's extra margin row at the top, an odd
    // width's extra column at the right.
    const auto top = static_cast<std::size_t>((SCREEN_HEIGHT - (picture.height & ~1)) / 2);
    // Height 101 gives top 46 and 45 rows below; width 101 gives left 77 and 78 columns at the
    // right.
    const auto left = static_cast<std::size_t>((SCREEN_WIDTH - picture.width) / 2);
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(picture.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        std::copy_n(&picture.rgb[y * row_bytes], row_bytes,
                    &result.rgb[3 * ((top + y) * SCREEN_WIDTH + left)]);
    }
    return result;
}

// Applies -b and -i, with 255 as full, to every pixel and to the margin so the two stay alike;
// with neither flag nothing changes.
void apply_rgb_options(RgbPicture& picture, const Options& options) {
    if (!options.bw && !options.inverse)
        return;
    auto apply = [&options](std::uint8_t* colour) {
        const auto applied = apply_colour_options({colour[0], colour[1], colour[2]}, options, 255);
        std::copy(applied.begin(), applied.end(), colour);
    };
    for (std::size_t at = 0; at + 3 <= picture.rgb.size(); at += 3)
        apply(&picture.rgb[at]);
    apply(picture.margin.data());
}

// Puts each distinct 6-bit colour, the margin's first, into picture_palette in order of appearance
// and indexes the pixels by it; past 256 colours every index comes from the 6x7x6 cube instead.
// Palette entries past the colours used keep their old values.
Picture index_rgb_picture(const RgbPicture& picture, Palette& picture_palette,
                          std::uint8_t& margin_index) {
    assert(picture.width >= 0 && picture.width <= SCREEN_WIDTH);
    assert(picture.height >= 0 && picture.height <= SCREEN_HEIGHT);
    Picture result;
    result.width = picture.width;
    result.height = picture.height;
    const std::size_t pixels = picture.rgb.size() / 3;
    assert(pixels == static_cast<std::size_t>(picture.width) * picture.height);

    // The distinct 6-bit colours, the margin's first, each numbered as it first appears.
    constexpr std::int16_t UNSEEN = -1;
    std::vector<std::int16_t> numbers(std::size_t{1} << 18, UNSEEN);
    int count = 0;
    // 8-bit colours sharing their top six bits share one number. The 257th distinct colour takes
    // 256, with no palette entry, only to mark the overflow.
    auto number = [&](const std::uint8_t* colour) {
        std::int16_t& slot = numbers[colour_key(colour[0], colour[1], colour[2])];
        if (slot == UNSEEN && count < 257) {
            if (count < 256) {
                picture_palette[static_cast<std::size_t>(count)] = {narrow_component(colour[0]),
                                                                    narrow_component(colour[1]),
                                                                    narrow_component(colour[2])};
            }
            slot = static_cast<std::int16_t>(count++);
        }
        return slot;
    };
    margin_index = static_cast<std::uint8_t>(number(picture.margin.data()));  // Always 0.
    // Stops at the first overflow, since the cube pass below rewrites every pixel.
    for (std::size_t pixel = 0; pixel < pixels && count <= 256; ++pixel)
        result.pixels[pixel] = static_cast<std::uint8_t>(number(&picture.rgb[3 * pixel]));
    if (count <= 256)
        return result;

    // The cube indexes from the 8-bit components, so colours that had distinct numbers may share a
    // cube entry.
    picture_palette = cube_palette();
    const auto& margin = picture.margin;
    margin_index = cube_index(margin[0], margin[1], margin[2]);
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        const std::uint8_t* colour = &picture.rgb[3 * pixel];
        result.pixels[pixel] = cube_index(colour[0], colour[1], colour[2]);
    }
    return result;
}

}  // namespace mirva::screen
