// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "fit/search_state.h"

// Indices and sizes here are products of coordinates within a 256x192 screen and its cells,
// far inside int; they are widened after they are made.
// NOLINTBEGIN(bugprone-misplaced-widening-cast)
// NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)
namespace mirva::fit::search {

using namespace screen;

namespace {

// The blur's weight at every place of its reach round a pixel, row-major.
constexpr std::array<float, (2 * REACH + 1) * (2 * REACH + 1)> kernel_square() {
    std::array<float, (2 * REACH + 1) * (2 * REACH + 1)> weights{};
    for (std::size_t dy = 0; dy < KERNEL.size(); ++dy)
        for (std::size_t dx = 0; dx < KERNEL.size(); ++dx)
            weights[dy * KERNEL.size() + dx] = KERNEL[dx] * KERNEL[dy];
    return weights;
}
inline constexpr auto WEIGHTS = kernel_square();
// A flip is judged on the 5x5 pixels round it, which hold 98% of the blur's weight: the outer
// ring's 24 places would double the work of the pixel refinement, its most frequent step.
inline constexpr int FLIP_REACH = 2;
// A flip must lower the error by more than this, so that rounding cannot flip a pixel back
// and forth; the passes are bounded besides.
inline constexpr float GAIN = 1e-3f;
inline constexpr int MOST_PASSES = 24;

// The blurred difference taken into CIELAB at every pixel: the error the eye sees there.
// Each pixel's value, its length, and for each cell the change a flip from its first colour
// to its second makes at every place of its window (for the pair it had when worked out).
struct CellSteps {
    int pair = -1;
    std::array<Colour, WINDOW * WINDOW> moved{};
};
struct Field {
    std::vector<Colour> seen = std::vector<Colour>(SCREEN_PIXELS);
    std::vector<float> lengths = std::vector<float>(SCREEN_PIXELS);
    std::vector<CellSteps> steps = std::vector<CellSteps>(COLUMNS * ROWS);
};

const CellSteps& cell_steps(const Search& search, Field& field, int left, int top) {
    const auto cell = static_cast<std::size_t>((top / CELL) * COLUMNS + left / CELL);
    CellSteps& steps = field.steps[cell];
    if (steps.pair == search.pairs[cell])
        return steps;
    steps.pair = search.pairs[cell];
    const Colour a = spectrum_colour(PAIRS[search.pairs[cell]].first);
    const Colour b = spectrum_colour(PAIRS[search.pairs[cell]].second);
    const Colour change{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    for (int wy = 0; wy < WINDOW; ++wy)
        for (int wx = 0; wx < WINDOW; ++wx)
            if (inside(left - REACH + wx, top - REACH + wy))
                steps.moved[static_cast<std::size_t>(wy * WINDOW + wx)] =
                    times(search.derivative[index_of(left - REACH + wx, top - REACH + wy)], change);
    return steps;
}

// Changes the pixel at (x, y) to show colour bit of pair, keeping the field up to date.
void set_pixel(Search& search, Field& field, int x, int y, std::uint8_t pair, std::uint8_t bit) {
    const std::size_t at = index_of(x, y);
    const Colour shown = spectrum_colour(bit ? PAIRS[pair].second : PAIRS[pair].first);
    const Colour& own = search.target[at];
    const Colour now{shown[0] - own[0], shown[1] - own[1], shown[2] - own[2]};
    const Colour change{now[0] - search.difference[at][0], now[1] - search.difference[at][1],
                        now[2] - search.difference[at][2]};
    search.difference[at] = now;
    search.ink[at] = bit;
    for (int dy = -REACH; dy <= REACH; ++dy)
        for (int dx = -REACH; dx <= REACH; ++dx) {
            if (!inside(x + dx, y + dy))
                continue;
            const float weight =
                WEIGHTS[static_cast<std::size_t>((dy + REACH) * (2 * REACH + 1) + dx + REACH)];
            const std::size_t near = index_of(x + dx, y + dy);
            const Colour moved = times(search.derivative[near], change);
            for (std::size_t c = 0; c < 3; ++c)
                field.seen[near][c] += weight * moved[c];
            field.lengths[near] = length(field.seen[near]);
        }
}

// How much the error changes over count places of a row from near when the pixel whose steps
// they are takes its pair's other colour.
template <typename Count>
float row_change(const Field& field, const CellSteps& steps, float sign, std::size_t near,
                 std::size_t moved_at, std::size_t weight_at, Count count) {
    float change = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Colour& moved = steps.moved[moved_at + k];
        const Colour& now = field.seen[near + k];
        const float part = sign * WEIGHTS[weight_at + k];
        change +=
            length({now[0] + part * moved[0], now[1] + part * moved[1], now[2] + part * moved[2]}) -
            field.lengths[near + k];
    }
    return change;
}

// How much the error changes when the pixel at (x, y) takes its pair's other colour, over the
// FLIP_REACH square round it.
float flip_gain(const Search& search, Field& field, int x, int y) {
    const int left = x / CELL * CELL;
    const int top = y / CELL * CELL;
    const CellSteps& steps = cell_steps(search, field, left, top);
    const float sign = search.ink[index_of(x, y)] ? -1.0f : 1.0f;
    const int first_dx = std::max(-FLIP_REACH, -x);
    const int last_dx = std::min(FLIP_REACH, SCREEN_WIDTH - 1 - x);
    const int first_dy = std::max(-FLIP_REACH, -y);
    const int last_dy = std::min(FLIP_REACH, SCREEN_HEIGHT - 1 - y);
    float gain = 0;
    for (int dy = first_dy; dy <= last_dy; ++dy) {
        // The places of the row in the field, in the cell's steps and in the weights.
        const std::size_t near = index_of(x + first_dx, y + dy);
        const auto moved_at =
            static_cast<std::size_t>((y + dy - top + REACH) * WINDOW + x + first_dx - left + REACH);
        const auto weight_at =
            static_cast<std::size_t>((dy + REACH) * (2 * REACH + 1) + first_dx + REACH);
        const auto count = static_cast<std::size_t>(last_dx - first_dx + 1);
        if (count == 2 * FLIP_REACH + 1)  // Away from the picture's edge: a fixed count.
            gain += row_change(field, steps, sign, near, moved_at, weight_at,
                               std::integral_constant<std::size_t, 2 * FLIP_REACH + 1>{});
        else
            gain += row_change(field, steps, sign, near, moved_at, weight_at, count);
    }
    return gain;
}

std::size_t cell_of(int x, int y) {
    return static_cast<std::size_t>((y / CELL) * COLUMNS + x / CELL);
}

// Flips, in raster order over the pixels marked, every pixel whose flip lowers the error, and
// marks the FLIP_REACH square round each flip for the next pass, until a pass flips none.
void flip_while_better(Search& search, Field& field, const std::vector<std::uint8_t>& movable,
                       std::vector<std::uint8_t>& marked, int left, int top, int width,
                       int height) {
    std::vector<std::uint8_t> next(marked.size());
    for (int pass = 0; pass < MOST_PASSES; ++pass) {
        bool flipped = false;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                if (!marked[index_of(x, y)])
                    continue;
                const std::uint8_t pair = search.pairs[cell_of(x, y)];
                const std::size_t at = index_of(x, y);
                const Pair& colours = PAIRS[pair];
                const bool inked = search.ink[at] != 0;
                const float cost =
                    search.drawn[at] == 0
                        ? 0
                        : drawn_cost(search, at, inked ? colours.first : colours.second) -
                              drawn_cost(search, at, inked ? colours.second : colours.first);
                if (flip_gain(search, field, x, y) + cost >= -GAIN)
                    continue;
                set_pixel(search, field, x, y, pair, search.ink[index_of(x, y)] ? 0 : 1);
                flipped = true;
                for (int dy = -FLIP_REACH; dy <= FLIP_REACH; ++dy)
                    for (int dx = -FLIP_REACH; dx <= FLIP_REACH; ++dx)
                        if (inside(x + dx, y + dy))
                            next[index_of(x + dx, y + dy)] = 1;
            }
        if (!flipped)
            return;
        for (std::size_t i = 0; i < marked.size(); ++i)
            marked[i] = next[i] & movable[i];
        std::fill(next.begin(), next.end(), std::uint8_t{0});
    }
}

// The error over a cell's window, which is all a change inside the cell can change.
float window_error(const Search& search, const Field& field, int left, int top) {
    float error = 0;
    for (int y = top; y < top + CELL; ++y)
        for (int x = left; x < left + CELL; ++x) {
            const std::size_t at = index_of(x, y);
            const Pair& pair = PAIRS[search.pairs[cell_of(x, y)]];
            error += drawn_cost(search, at, search.ink[at] ? pair.second : pair.first);
        }
    for (int y = top - REACH; y < top + CELL + REACH; ++y)
        for (int x = left - REACH; x < left + CELL + REACH; ++x)
            if (inside(x, y))
                error += field.lengths[index_of(x, y)];
    return error;
}

// Whether a cell's pixels stay as they were chosen: an exact cell, or a crisp two-tone one.
bool held(const Search& search, const std::vector<CellChoices>& choices, std::size_t cell) {
    return choices[cell].exact || search.crisp[cell];
}

// Tries each cell again with each of its candidates, started from the pair's nearer colour at
// every pixel and refined inside the cell, and keeps the best.
void look_again(Search& search, Field& field, const std::vector<CellChoices>& choices,
                const SearchEffort& effort, const std::vector<std::uint8_t>& movable) {
    std::vector<std::uint8_t> marked(SCREEN_PIXELS);
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row * COLUMNS + column);
            if (held(search, choices, cell))
                continue;
            const int left = column * CELL;
            const int top = row * CELL;
            std::uint8_t best_pair = search.pairs[cell];
            std::array<std::uint8_t, 64> best_bits{};
            for (int i = 0; i < 64; ++i)
                best_bits[static_cast<std::size_t>(i)] =
                    search.ink[index_of(left + i % 8, top + i / 8)];
            float best_error = window_error(search, field, left, top);
            for (std::size_t candidate = 0; candidate < std::min(effort.candidates, PAIR_COUNT);
                 ++candidate) {
                const std::uint8_t pair = choices[cell].ranked[candidate];
                search.pairs[cell] = pair;
                const Colour a = spectrum_colour(PAIRS[pair].first);
                const Colour b = spectrum_colour(PAIRS[pair].second);
                for (int i = 0; i < 64; ++i) {
                    const Colour& own = search.target[index_of(left + i % 8, top + i / 8)];
                    float to_a = 0;
                    float to_b = 0;
                    for (std::size_t c = 0; c < 3; ++c) {
                        to_a += (own[c] - a[c]) * (own[c] - a[c]);
                        to_b += (own[c] - b[c]) * (own[c] - b[c]);
                    }
                    set_pixel(search, field, left + i % 8, top + i / 8, pair, to_b < to_a ? 1 : 0);
                    marked[index_of(left + i % 8, top + i / 8)] = 1;
                }
                flip_while_better(search, field, movable, marked, left, top, CELL, CELL);
                const float error = window_error(search, field, left, top);
                if (error < best_error - GAIN) {
                    best_error = error;
                    best_pair = pair;
                    for (int i = 0; i < 64; ++i)
                        best_bits[static_cast<std::size_t>(i)] =
                            search.ink[index_of(left + i % 8, top + i / 8)];
                }
            }
            search.pairs[cell] = best_pair;
            for (int i = 0; i < 64; ++i)
                set_pixel(search, field, left + i % 8, top + i / 8, best_pair,
                          best_bits[static_cast<std::size_t>(i)]);
        }
}

}  // namespace

// Refines the chosen screen pixel by pixel outside the held cells, and again after each
// second look at every cell.
void refine_pixels(Search& search, const std::vector<CellChoices>& choices,
                   const SearchEffort& effort) {
    // The blurred difference is taken into CIELAB where it lies: it is not needed again.
    Field field{std::move(search.blurred_difference)};
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i) {
        field.seen[i] = times(search.derivative[i], field.seen[i]);
        field.lengths[i] = length(field.seen[i]);
    }
    std::vector<std::uint8_t> movable(SCREEN_PIXELS);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            movable[index_of(x, y)] = held(search, choices, cell_of(x, y)) ? 0 : 1;
    for (int look = 0; look <= effort.second_looks; ++look) {
        if (look > 0)
            look_again(search, field, choices, effort, movable);
        std::vector<std::uint8_t> marked = movable;
        flip_while_better(search, field, movable, marked, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
}

}  // namespace mirva::fit::search
// NOLINTEND(bugprone-implicit-widening-of-multiplication-result)
// NOLINTEND(bugprone-misplaced-widening-cast)
