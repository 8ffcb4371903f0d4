// SPDX-License-Identifier: GPL-3.0-or-later
// The drawn areas of a picture, where the search weighs each pixel's lightness besides the
// blurred error: paper, frames, filled shapes and the grounds of pixel art.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fit/lab.h"
#include "fit/search_state.h"

// Indices here are products of coordinates within a 256x192 screen and its cells, far inside
// int; they are widened after they are made.
// NOLINTBEGIN(bugprone-misplaced-widening-cast)
namespace mirva::fit::search {

using namespace screen;

namespace {

// Two colours of a drawn area lie over this far apart (the sum of their 8-bit components'
// differences): two nearer ones are a step of a smooth gradient (a photo's sky, a shaded disc),
// which dithering shows.
inline constexpr int DRAWN_STEP = 16;

int colour_step(std::uint32_t a, std::uint32_t b) {
    int step = 0;
    for (int shift = 0; shift < 24; shift += 8)
        step +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return step;
}

// Whether the 3x3 pixels round (x, y), within the picture, hold one colour, or two over
// DRAWN_STEP apart; colours holds each pixel's colour as one number.
bool drawn_at(const std::vector<std::uint32_t>& colours, int x, int y) {
    const std::uint32_t first = colours[index_of(x, y)];
    if (x > 0 && x + 1 < SCREEN_WIDTH) {  // Most pixels of a photo end here, at little cost.
        const std::uint32_t left = colours[index_of(x - 1, y)];
        const std::uint32_t right = colours[index_of(x + 1, y)];
        if (left != first && right != first && left != right)
            return false;
    }
    std::uint32_t second = first;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (!inside(x + dx, y + dy))
                continue;
            const std::uint32_t colour = colours[index_of(x + dx, y + dy)];
            if (colour == first || colour == second)
                continue;
            if (second != first)
                return false;
            second = colour;
        }
    return second == first || colour_step(first, second) > DRAWN_STEP;
}

// How near a colour (CIELAB) lies to the nearest Spectrum colour: 1 within NEAR_FULL (CIE76),
// falling to 0 at NEAR_NONE. A drawn area near one colour (cream paper, a dark frame: 13 and
// 15 from bright white and black) is shown in it, with a dot only where the blurred error gains
// more than the dot's cost, and a pixel's cost is its L* away from that colour's, so that one
// paper keeps one colour from cell to cell; one far from every colour, which only a mixture can
// show, is dithered as any other, the cost (from its own L*) weighing only its pair.
inline constexpr float NEAR_FULL = 16;
inline constexpr float NEAR_NONE = 24;
struct Nearness {
    float part = 0;       // 0..1.
    float lightness = 0;  // The L* a pixel's cost is measured from.
};
Nearness nearness(const Colour& lab) {
    const std::array<Colour, 16>& labs = spectrum_labs();
    float nearest = 0;
    std::size_t which = 0;
    for (std::size_t index = 0; index < labs.size(); ++index) {
        const Colour& colour = labs[index];
        const float distance = lab_distance(lab, colour);
        if (index == 0 || distance < nearest) {
            nearest = distance;
            which = index;
        }
    }
    const float part = std::clamp((NEAR_NONE - nearest) / (NEAR_NONE - NEAR_FULL), 0.0f, 1.0f);
    return {part, part * labs[which][0] + (1 - part) * lab[0]};
}

}  // namespace

void mark_drawn_areas(const RgbPicture& picture, float cost, Search& search) {
    for (std::uint8_t index = 0; index < 16; ++index)
        search.spectrum_lightness[index] = spectrum_labs()[index][0];
    if (cost <= 0)
        return;
    std::vector<std::uint32_t> colours(SCREEN_PIXELS);
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i)
        colours[i] = static_cast<std::uint32_t>(picture.rgb[3 * i]) << 16 |
                     static_cast<std::uint32_t>(picture.rgb[3 * i + 1]) << 8 |
                     picture.rgb[3 * i + 2];
    // A drawn area is mostly one colour: its nearness is worked out again only where the
    // colour changes.
    std::uint32_t last = 0;
    Nearness near = nearness(spectrum_labs()[0]);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (drawn_at(colours, x, y)) {
                const std::size_t at = index_of(x, y);
                if (colours[at] != last) {
                    last = colours[at];
                    near = nearness(lab_colour(search.target[at]));
                }
                search.lightness[at] = near.lightness;
                search.drawn[at] = cost * near.part;
                search.drawn_choice[at] = cost;
                search.cell_drawn[static_cast<std::size_t>((y / CELL) * COLUMNS + x / CELL)] = 1;
            }
}

}  // namespace mirva::fit::search
// NOLINTEND(bugprone-misplaced-widening-cast)
