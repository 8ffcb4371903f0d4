// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/pair_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "fit/lab.h"
#include "fit/roots.h"
#include "fit/search_state.h"
#include "screen/palette.h"

// Indices and sizes here are products of coordinates within a 256x192 screen and its cells,
// far inside int; they are widened after they are made.
// NOLINTBEGIN(bugprone-misplaced-widening-cast)
// NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
namespace mirva::fit {

using namespace screen;
using namespace search;

namespace {

// A two-tone cell is kept crisp when that is within this factor of the best dithered error:
// the blurred error counts the dots that dithering scatters over paper as nearer, where the eye
// reads them as noise round the letters.
inline constexpr float CRISP_ALLOWANCE = 1.5f;

// The sRGB transfer function and its slope per unit of 8-bit component, at every 1/16 of a
// unit: a weight of the error needs no more precision than that, and a table spares a power for
// every component of every pixel.
struct Transfer {
    static constexpr int STEPS = 16;
    std::array<float, 255 * STEPS + 1> linear{};
    std::array<float, 255 * STEPS + 1> slope{};
    Transfer() {
        for (std::size_t i = 0; i < linear.size(); ++i) {
            const double value = static_cast<double>(i) / (255.0 * STEPS);
            if (value <= 0.04045) {
                linear[i] = static_cast<float>(value / 12.92);
                slope[i] = static_cast<float>(1 / (12.92 * 255));
            } else {
                const double base = (value + 0.055) / 1.055;
                const double power = power_2_4(base);
                linear[i] = static_cast<float>(power);
                slope[i] = static_cast<float>(2.4 * power / base / (1.055 * 255));
            }
        }
    }
};

// The cube root of t > 0: a guess made of t's bits (its exponent divided by 3, within 4%),
// then three steps of Newton's method, each about squaring the error.
float cube_root_of(float t) {
    const auto bits = std::bit_cast<std::uint32_t>(t);
    float root = std::bit_cast<float>(bits / 3 + 0x2A514067u);
    for (int step = 0; step < 3; ++step)
        root = (2 * root + t / (root * root)) / 3;
    return root;
}

// The derivative of CIELAB (D65) at an sRGB colour of components 0..255.
Matrix lab_derivative(const Colour& srgb) {
    static const Transfer transfer;
    std::array<float, 3> linear{};
    std::array<float, 3> slope{};
    for (std::size_t c = 0; c < 3; ++c) {
        // Rounded to the nearest step; 0 <= place <= 4080.
        const float position = std::clamp(srgb[c], 0.0f, 255.0f) * Transfer::STEPS;
        auto place = static_cast<std::size_t>(position);
        if (position - static_cast<float>(place) >= 0.5f)
            ++place;
        linear[c] = transfer.linear[place];
        slope[c] = transfer.slope[place];
    }
    static constexpr Matrix XYZ{
        0.4124f / 0.95047f, 0.3576f / 0.95047f, 0.1805f / 0.95047f, 0.2126f, 0.7152f, 0.0722f,
        0.0193f / 1.08883f, 0.1192f / 1.08883f, 0.9505f / 1.08883f};
    const Colour xyz = times(XYZ, {linear[0], linear[1], linear[2]});
    std::array<float, 3> root_slope{};  // Of CIELAB's f at each of X, Y, Z.
    for (std::size_t c = 0; c < 3; ++c) {
        const float t = std::max(xyz[c], 0.0f);
        if (t > 216.0f / 24389) {
            const float root = cube_root_of(t);
            root_slope[c] = 1 / (3 * root * root);
        } else {
            root_slope[c] = 24389.0f / 3132;
        }
    }
    Matrix result{};
    for (std::size_t column = 0; column < 3; ++column) {
        std::array<float, 3> f{};
        for (std::size_t c = 0; c < 3; ++c)
            f[c] = root_slope[c] * XYZ[c * 3 + column] * slope[column];
        result[column] = 116 * f[1];
        result[3 + column] = 500 * (f[0] - f[1]);
        result[6 + column] = 200 * (f[1] - f[2]);
    }
    return result;
}

// The Floyd-Steinberg error still to be spread, with a pixel of margin left and right and a
// row below, so that every share lands in it.
struct Carried {
    static constexpr int STRIDE = SCREEN_WIDTH + 2;
    std::vector<Colour> values =
        std::vector<Colour>(static_cast<std::size_t>(STRIDE) * (SCREEN_HEIGHT + 1));
    Colour& at(int x, int y) {  // -1 <= x <= 256, 0 <= y <= 192.
        return values[static_cast<std::size_t>(y) * STRIDE + static_cast<std::size_t>(x + 1)];
    }
};

// One cell's Floyd-Steinberg error: columns -1..8 of the cell, rows 0..8.
using CellCarry = std::array<Colour, 10 * 9>;
Colour& carry_at(CellCarry& carry, int x, int y) {
    return carry[static_cast<std::size_t>(y) * 10 + static_cast<std::size_t>(x + 1)];
}

// Dithers a cell by Floyd-Steinberg restricted to pair, from the carried error; leaves the
// ink in bits and the error along the pair that is carried on in carry.
void dither_cell(const Search& search, int left, int top, const Pair& pair, CellCarry& carry,
                 std::array<std::uint8_t, 64>& bits) {
    const Colour a = spectrum_colour(pair.first);
    const Colour b = spectrum_colour(pair.second);
    const Colour step{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float span = step[0] * step[0] + step[1] * step[1] + step[2] * step[2];
    const float inverse = span == 0 ? 0 : 1 / span;  // A pair of one colour stays at its first.
    for (int y = 0; y < CELL; ++y) {
        for (int x = 0; x < CELL; ++x) {
            const Colour& own = search.target[index_of(left + x, top + y)];
            const Colour& error = carry_at(carry, x, y);
            float along = 0;
            for (std::size_t c = 0; c < 3; ++c)
                along += (std::clamp(own[c] + error[c], 0.0f, 255.0f) - a[c]) * step[c];
            const float position = std::clamp(along * inverse, 0.0f, 1.0f);
            const bool second = position > 0.5f;
            bits[static_cast<std::size_t>(y * CELL + x)] = second ? 1 : 0;
            const float rest = position - (second ? 1.0f : 0.0f);
            const Colour left_over{rest * step[0], rest * step[1], rest * step[2]};
            // Floyd-Steinberg's shares: 7/16 on, 3/16 down and back, 5/16 down, 1/16 down and on.
            for (std::size_t c = 0; c < 3; ++c) {
                carry_at(carry, x + 1, y)[c] += 7 / 16.0f * left_over[c];
                carry_at(carry, x - 1, y + 1)[c] += 3 / 16.0f * left_over[c];
                carry_at(carry, x, y + 1)[c] += 5 / 16.0f * left_over[c];
                carry_at(carry, x + 1, y + 1)[c] += 1 / 16.0f * left_over[c];
            }
        }
    }
}

// The blur over a cell's window (the cell and REACH pixels round it) of values given at the
// cell's pixels alone, with none elsewhere: colours, or one number a pixel.
template <std::size_t N>
using CellValues = std::array<std::array<float, N>, 64>;
template <std::size_t N>
using WindowValues = std::array<std::array<float, N>, WINDOW * WINDOW>;
template <std::size_t N>
void blur_cell(const CellValues<N>& cell, WindowValues<N>& out) {
    std::array<std::array<float, N>, CELL * WINDOW> across{};
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x)
            for (int k = 0; k <= 2 * REACH; ++k)
                for (std::size_t c = 0; c < N; ++c)
                    across[static_cast<std::size_t>(y * WINDOW + x + k)][c] +=
                        // cppcheck-suppress containerOutOfBounds
                        KERNEL[static_cast<std::size_t>(k)] *
                        cell[static_cast<std::size_t>(y * CELL + x)][c];
    out = {};
    for (int y = 0; y < CELL; ++y)
        for (int k = 0; k <= 2 * REACH; ++k)
            for (int x = 0; x < WINDOW; ++x)
                for (std::size_t c = 0; c < N; ++c)
                    out[static_cast<std::size_t>((y + k) * WINDOW + x)][c] +=
                        // cppcheck-suppress containerOutOfBounds
                        KERNEL[static_cast<std::size_t>(k)] *
                        across[static_cast<std::size_t>(y * WINDOW + x)][c];
}

// The blur of a cell of ones over its window.
WindowValues<1> blurred_cell() {
    CellValues<1> ones{};
    ones.fill({1.0f});
    WindowValues<1> blurred{};
    blur_cell(ones, blurred);
    return blurred;
}

// Whether a place of a cell's window is scored: in the picture, and finished once the cell
// is (above the cell, or level with it and not to its right).
bool scored(int left, int top, int wx, int wy) {
    const int x = left - REACH + wx;
    const int y = top - REACH + wy;
    return inside(x, y) && (wy < REACH || (wy < REACH + CELL && wx < REACH + CELL));
}

void choose_cell(Search& search, Carried& carried, const CellChoices& choices,
                 const SearchEffort& effort, int column, int row) {
    const int left = column * CELL;
    const int top = row * CELL;
    const std::size_t cell = static_cast<std::size_t>(row * COLUMNS + column);
    CellCarry incoming{};
    for (int y = 0; y <= CELL; ++y)
        for (int x = -1; x <= CELL; ++x)
            if (top + y <= SCREEN_HEIGHT)
                carry_at(incoming, x, y) = carried.at(left + x, top + y);
    if (choices.exact) {
        // The picture's own pixels, which the pair holds; nothing is carried on.
        const Pair pair = PAIRS[choices.ranked[0]];
        const Colour second = spectrum_colour(pair.second);
        search.pairs[cell] = choices.ranked[0];
        for (int y = 0; y < CELL; ++y)
            for (int x = 0; x < CELL; ++x)
                search.ink[index_of(left + x, top + y)] =
                    search.target[index_of(left + x, top + y)] == second ? 1 : 0;
        return;
    }
    // A candidate's blurred difference is linear in its bits: with paper a, ink b and the
    // cell's pixels own, blur(shown - own) = a blur(1) + (b - a) blur(bits) - blur(own). Only
    // blur(bits), one number a place, is worked out for each candidate.
    static const WindowValues<1> blurred_ones = blurred_cell();
    CellValues<3> own_colours{};
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x)
            own_colours[static_cast<std::size_t>(y * CELL + x)] =
                search.target[index_of(left + x, top + y)];
    WindowValues<3> blurred_own{};
    blur_cell(own_colours, blurred_own);
    // The places scored, and at each the blurred difference of the cells before less the
    // cell's blurred own colours.
    struct Place {
        std::size_t window;   // In the cell's window.
        std::size_t picture;  // In the picture.
    };
    std::array<Place, WINDOW * WINDOW> places{};
    std::size_t place_count = 0;
    std::array<Colour, WINDOW * WINDOW> before{};
    for (int wy = 0; wy < WINDOW; ++wy)
        for (int wx = 0; wx < WINDOW; ++wx) {
            if (!scored(left, top, wx, wy))
                continue;
            const auto at = static_cast<std::size_t>(wy * WINDOW + wx);
            const Colour& done =
                search.blurred_difference[index_of(left - REACH + wx, top - REACH + wy)];
            before[at] = {done[0] - blurred_own[at][0], done[1] - blurred_own[at][1],
                          done[2] - blurred_own[at][2]};
            places[place_count++] = {at, index_of(left - REACH + wx, top - REACH + wy)};
        }
    float best_error = 0;
    std::size_t best = 0;
    CellCarry best_carry{};
    std::array<std::uint8_t, 64> best_bits{};
    WindowValues<1> best_blurred_bits{};
    // The best pairs by their mixtures, and the first's twin of the other brightness, so that
    // BRIGHT is chosen by the result it gives.
    std::array<std::uint8_t, PAIR_COUNT + 2> tried{};
    const std::size_t first_count = std::min(effort.candidates, PAIR_COUNT);
    std::copy_n(choices.ranked.begin(), first_count, tried.begin());
    const auto twin = static_cast<std::uint8_t>((choices.ranked[0] + PAIR_COUNT / 2) % PAIR_COUNT);
    const bool twin_tried =
        std::find(tried.begin(), tried.begin() + static_cast<std::ptrdiff_t>(first_count), twin) !=
        tried.begin() + static_cast<std::ptrdiff_t>(first_count);
    tried[first_count] = twin;
    std::size_t tried_count = first_count + (twin_tried ? 0 : 1);
    // A two-tone cell is also tried crisp, last, in its tones' pair.
    const bool crisp_tried = choices.two_tone && effort.crisp_two_tones;
    if (crisp_tried)
        tried[tried_count++] = choices.tone_pair;
    for (std::size_t candidate = 0; candidate < tried_count; ++candidate) {
        const bool crisp = crisp_tried && candidate == tried_count - 1;
        const Pair pair = PAIRS[tried[candidate]];
        CellCarry carry = incoming;
        std::array<std::uint8_t, 64> bits{};
        if (crisp) {
            for (std::size_t i = 0; i < bits.size(); ++i)  // Nothing spread, nothing taken.
                bits[i] = static_cast<std::uint8_t>((choices.tone_ink >> i) & 1);
        } else {
            dither_cell(search, left, top, pair, carry, bits);
        }
        const Colour a = spectrum_colour(pair.first);
        const Colour b = spectrum_colour(pair.second);
        const Colour step{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        CellValues<1> ink{};
        for (std::size_t i = 0; i < 64; ++i)
            ink[i][0] = bits[i];
        WindowValues<1> blurred_bits{};
        blur_cell(ink, blurred_bits);
        float error = 0;
        for (std::size_t place = 0; place < place_count; ++place) {
            const std::size_t at = places[place].window;
            const float ones = blurred_ones[at][0];
            const float inked = blurred_bits[at][0];
            const Colour total{before[at][0] + ones * a[0] + inked * step[0],
                               before[at][1] + ones * a[1] + inked * step[1],
                               before[at][2] + ones * a[2] + inked * step[2]};
            error += length(times(search.derivative[places[place].picture], total));
        }
        for (int y = 0; y < CELL && search.cell_drawn[cell]; ++y)
            for (int x = 0; x < CELL; ++x)
                error += drawn_choice_cost(
                    search, index_of(left + x, top + y),
                    bits[static_cast<std::size_t>(y * CELL + x)] ? pair.second : pair.first);
        // Equal errors keep the earlier candidate: the choice is the same on every run.
        if (crisp)
            error /= CRISP_ALLOWANCE;
        if (candidate == 0 || error < best_error) {
            best_error = error;
            best = candidate;
            best_carry = carry;
            best_bits = bits;
            best_blurred_bits = blurred_bits;
        }
    }
    search.crisp[cell] = crisp_tried && best == tried_count - 1 ? 1 : 0;
    const Pair pair = PAIRS[tried[best]];
    const Colour first = spectrum_colour(pair.first);
    const Colour second = spectrum_colour(pair.second);
    search.pairs[cell] = tried[best];
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x) {
            const std::uint8_t bit = best_bits[static_cast<std::size_t>(y * CELL + x)];
            search.ink[index_of(left + x, top + y)] = bit;
            const Colour shown = spectrum_colour(bit ? pair.second : pair.first);
            const Colour& own = search.target[index_of(left + x, top + y)];
            search.difference[index_of(left + x, top + y)] = {shown[0] - own[0], shown[1] - own[1],
                                                              shown[2] - own[2]};
        }
    for (int wy = 0; wy < WINDOW; ++wy)
        for (int wx = 0; wx < WINDOW; ++wx)
            if (inside(left - REACH + wx, top - REACH + wy)) {
                Colour& seen =
                    search.blurred_difference[index_of(left - REACH + wx, top - REACH + wy)];
                const auto at = static_cast<std::size_t>(wy * WINDOW + wx);
                for (std::size_t c = 0; c < 3; ++c)
                    seen[c] += blurred_ones[at][0] * first[c] +
                               best_blurred_bits[at][0] * (second[c] - first[c]) -
                               blurred_own[at][c];
            }
    // The error carried on: into the cell to the right and the row below; what fell back into
    // the finished cell to the left is dropped.
    for (int y = 0; y <= CELL; ++y)
        for (int x = y == CELL ? -1 : CELL; x <= CELL; ++x)
            if (top + y <= SCREEN_HEIGHT)
                carried.at(left + x, top + y) = carry_at(best_carry, x, y);
}

}  // namespace

void search_pairs(const RgbPicture& picture, const std::vector<Colour>& blurred,
                  const std::vector<CellChoices>& choices, const SearchEffort& effort,
                  std::vector<std::uint8_t>& cell_pairs, std::vector<std::uint8_t>& ink) {
    assert(choices.size() == static_cast<std::size_t>(COLUMNS * ROWS));
    cell_pairs.assign(choices.size(), 0);
    ink.assign(SCREEN_PIXELS, 0);
    Search search{ink, cell_pairs};
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i)
        search.target[i] = {static_cast<float>(picture.rgb[3 * i]),
                            static_cast<float>(picture.rgb[3 * i + 1]),
                            static_cast<float>(picture.rgb[3 * i + 2])};
    assert(blurred.size() == SCREEN_PIXELS);
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i)
        search.derivative[i] = lab_derivative(blurred[i]);
    mark_drawn_areas(picture, effort.drawn_cost, search);
    {
        Carried carried;  // Freed before the refinement takes its memory.
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column)
                choose_cell(search, carried,
                            choices[static_cast<std::size_t>(row * COLUMNS + column)], effort,
                            column, row);
    }
    refine_pixels(search, choices, effort);
}

}  // namespace mirva::fit
// NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
// NOLINTEND(bugprone-misplaced-widening-cast)
