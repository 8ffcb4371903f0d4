// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fit/lab.h"
#include "screen/rgb_picture.h"
#include "screen/screen_image.h"

namespace mirva::fit {

/// Two Spectrum colours of one brightness, first <= second; a cell of one colour is a pair of
/// it with itself. The first is the cell's paper, the second its ink.
struct Pair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};
inline constexpr std::size_t PAIR_COUNT = 72;  // 2 brightnesses x (8 alone + 28 together).

constexpr std::array<Pair, PAIR_COUNT> all_pairs() {
    std::array<Pair, PAIR_COUNT> pairs{};
    std::size_t count = 0;
    for (int bright = 0; bright < 16; bright += 8)
        for (int first = 0; first < 8; ++first)
            for (int second = first; second < 8; ++second)
                pairs[count++] = {static_cast<std::uint8_t>(bright + first),
                                  static_cast<std::uint8_t>(bright + second)};
    return pairs;
}
inline constexpr std::array<Pair, PAIR_COUNT> PAIRS = all_pairs();

/// The pairs a cell may take, most promising first; an exact cell holds the picture's own
/// colours and takes its one pair with the picture's pixels.
struct CellChoices {
    std::array<std::uint8_t, PAIR_COUNT> ranked{};  // Indices into PAIRS.
    bool exact = false;
    // A cell of two tones (text, lines), each near a colour of one pair: that pair, and the
    // pixels (bit y * 8 + x) whose tone shows as its second colour.
    bool two_tone = false;
    std::uint8_t tone_pair = 0;  // Index into PAIRS.
    std::uint64_t tone_ink = 0;
};

inline constexpr float DRAWN_COST = 1.0f;

/// How long the search looks: the pairs tried by dithering in each cell (the first's twin of
/// the other brightness besides; four, as more gave errors within 0.1% on photos measured), and how
/// many times every cell is tried again, with its best pairs refined inside it, once all are
/// chosen.
struct SearchEffort {
    std::size_t candidates = 4;
    int second_looks = 0;
    // A two-tone cell shown crisp: each pixel in its tone's colour, no error spread into it, out
    // of it or within it, and left alone by the refinement.
    bool crisp_two_tones = true;
    // In a drawn area (one colour of the picture in the 3x3 pixels round a pixel, or two far
    // apart: paper, a frame, a filled shape, the ground of pixel art) each pixel costs this much
    // per unit of L* between its shown colour and the one it should show, besides the blurred
    // error: a dot there must gain more than that to stay. None in the search floyd is
    // measured against.
    float drawn_cost = DRAWN_COST;
};

/// Takes a 256x192 picture, its blurred_picture and the 768 cells' choices (row-major); returns,
/// for each cell, the index into PAIRS it takes and, for each pixel, 1 for the pair's second colour
/// and 0 for its first. Every cell's candidates are dithered by Floyd-Steinberg restricted to the
/// pair, with the error carried in from earlier cells, and the one whose blurred CIELAB error over
/// the cell and its finished neighbours is least is kept; then a pixel takes its pair's other
/// colour wherever that lowers the blurred error around it, until none does.
void search_pairs(const screen::RgbPicture& picture, const std::vector<Colour>& blurred,
                  const std::vector<CellChoices>& choices, const SearchEffort& effort,
                  std::vector<std::uint8_t>& cell_pairs, std::vector<std::uint8_t>& ink);

}  // namespace mirva::fit
