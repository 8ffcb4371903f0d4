// SPDX-License-Identifier: GPL-3.0-or-later
// The state that the search of pairs and the refinement of its pixels share, and the
// refinement, which search_pairs runs once every cell is chosen.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fit/lab.h"
#include "fit/pair_search.h"
#include "screen/palette.h"
#include "screen/rgb_picture.h"
#include "screen/screen_image.h"

namespace mirva::fit::search {

// The error of a screen is measured as the eye sees it: the difference between screen and
// picture, blurred by a Gaussian of sigma 1 pixel, taken into CIELAB through the derivative of
// CIELAB at the blurred picture's colour there, and summed over the pixels as a distance. The
// derivative stands for the whole conversion, which would cost a cube root for every pixel of
// every trial; the difference outside the picture counts as none.

inline constexpr int CELL = 8;
inline constexpr int COLUMNS = screen::SCREEN_WIDTH / CELL;
inline constexpr int ROWS = screen::SCREEN_HEIGHT / CELL;
inline constexpr int REACH = 3;  // The blur's reach, and the error's, in pixels.
inline constexpr int WINDOW = CELL + 2 * REACH;
inline constexpr std::array<float, 2 * REACH + 1> KERNEL{0.004433f, 0.054005f, 0.242036f, 0.399050f,
                                                         0.242036f, 0.054005f, 0.004433f};
using Matrix = std::array<float, 9>;  // Row-major, CIELAB per unit of 8-bit sRGB.

inline std::size_t index_of(int x, int y) {  // 0 <= x < 256, 0 <= y < 192.
    return static_cast<std::size_t>(y) * screen::SCREEN_WIDTH + static_cast<std::size_t>(x);
}

inline bool inside(int x, int y) {
    return x >= 0 && x < screen::SCREEN_WIDTH && y >= 0 && y < screen::SCREEN_HEIGHT;
}

inline float length(const Colour& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

inline Colour times(const Matrix& m, const Colour& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The search's working state: what is chosen so far, and what each choice is measured with.
struct Search {
    std::vector<std::uint8_t>& ink;
    std::vector<std::uint8_t>& pairs;
    std::vector<Colour> target = std::vector<Colour>(screen::SCREEN_PIXELS);
    std::vector<Matrix> derivative = std::vector<Matrix>(screen::SCREEN_PIXELS);
    // Screen minus picture; none where the screen is not yet chosen.
    std::vector<Colour> difference = std::vector<Colour>(screen::SCREEN_PIXELS);
    // The difference of the cells chosen so far, blurred (with none beyond the picture).
    std::vector<Colour> blurred_difference = std::vector<Colour>(screen::SCREEN_PIXELS);
    // The picture's L* at each pixel, and the cost per unit of L* away from it that a pixel
    // shown there pays (SearchEffort::drawn_cost in a drawn area, else none).
    std::vector<float> lightness = std::vector<float>(screen::SCREEN_PIXELS);
    std::vector<float> drawn = std::vector<float>(screen::SCREEN_PIXELS);
    // The same cost where it weighs the choice of a cell's pair: in every drawn area.
    std::vector<float> drawn_choice = std::vector<float>(screen::SCREEN_PIXELS);
    std::vector<std::uint8_t> cell_drawn =  // Whether a cell has a pixel of a drawn area.
        std::vector<std::uint8_t>(static_cast<std::size_t>(COLUMNS) * ROWS);
    std::array<float, 16> spectrum_lightness{};  // The L* of each Spectrum colour.
    std::vector<std::uint8_t> crisp =            // Kept crisp.
        std::vector<std::uint8_t>(static_cast<std::size_t>(COLUMNS) * ROWS);
};

/// Finds the picture's drawn areas: pixels whose 3x3 square holds one colour, or two far apart
/// (paper, a frame, the ground of pixel art). Sets the search's Spectrum lightness table and,
/// with a cost above none, each pixel's lightness and cost (drawn and drawn_choice) and the
/// cells that hold a drawn pixel.
void mark_drawn_areas(const screen::RgbPicture& picture, float cost, Search& search);

/// What the pixel at index `at` costs beside the blurred error when shown in Spectrum colour
/// `shown`.
inline float drawn_cost(const Search& search, std::size_t at, std::uint8_t shown) {
    return search.drawn[at] * std::abs(search.spectrum_lightness[shown] - search.lightness[at]);
}
inline float drawn_choice_cost(const Search& search, std::size_t at, std::uint8_t shown) {
    return search.drawn_choice[at] *
           std::abs(search.spectrum_lightness[shown] - search.lightness[at]);
}

/// Refines the chosen screen pixel by pixel outside its exact and crisp cells: every pixel
/// takes its pair's other colour wherever that lowers the blurred error round it, until none
/// does; with second looks, every cell is tried again with its candidates refined inside it.
void refine_pixels(Search& search, const std::vector<CellChoices>& choices,
                   const SearchEffort& effort);

}  // namespace mirva::fit::search
