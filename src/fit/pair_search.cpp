// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/pair_search.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fit/lab.h"
#include "fit/roots.h"
#include "screen/palette.h"

// Indices and sizes here are products of coordinates within a 256x192 screen and its cells,
// far inside int; they are widened after they are made.
// NOLINTBEGIN(bugprone-misplaced-widening-cast,
// bugprone-implicit-widening-of-multiplication-result)
namespace mirva::fit {

using namespace screen;

namespace {

// The error of a screen is measured as the eye sees it: the difference between screen and
// picture, blurred by a Gaussian of sigma 1 pixel, taken into CIELAB through the derivative of
// CIELAB at the blurred picture's colour there, and summed over the pixels as a distance. The
// derivative stands for the whole conversion, which would cost a cube root for every pixel of
// every trial; the difference outside the picture counts as none.

inline constexpr int CELL = 8;
inline constexpr int COLUMNS = SCREEN_WIDTH / CELL;
inline constexpr int ROWS = SCREEN_HEIGHT / CELL;
inline constexpr int REACH = 3;  // The blur's reach, and the error's, in pixels.
inline constexpr int WINDOW = CELL + 2 * REACH;
inline constexpr std::array<float, 2 * REACH + 1> KERNEL{0.004433f, 0.054005f, 0.242036f, 0.399050f,
                                                         0.242036f, 0.054005f, 0.004433f};
// A flip must lower the error by more than this, so that rounding cannot flip a pixel back
// and forth; the passes are bounded besides.
inline constexpr float GAIN = 1e-3f;
inline constexpr int MOST_PASSES = 24;

using Matrix = std::array<float, 9>;  // Row-major, CIELAB per unit of 8-bit sRGB.

std::size_t index_of(int x, int y) {  // 0 <= x < 256, 0 <= y < 192.
    return static_cast<std::size_t>(y) * SCREEN_WIDTH + static_cast<std::size_t>(x);
}

bool inside(int x, int y) {
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

Colour spectrum_colour(std::uint8_t index) {
    const auto rgb = widen_colour(spectrum_palette[index]);
    return {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])};
}

inline float length(const Colour& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

inline Colour times(const Matrix& m, const Colour& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The derivative of CIELAB (D65) at an sRGB colour of components 0..255.
Matrix lab_derivative(const Colour& srgb) {
    std::array<float, 3> linear{};
    std::array<float, 3> slope{};
    for (std::size_t c = 0; c < 3; ++c) {
        const float value = std::clamp(srgb[c], 0.0f, 255.0f) / 255;
        if (value <= 0.04045f) {
            linear[c] = value / 12.92f;
            slope[c] = 1 / (12.92f * 255);
        } else {
            const float base = (value + 0.055f) / 1.055f;
            linear[c] = static_cast<float>(power_2_4(base));
            slope[c] = 2.4f * linear[c] / base / (1.055f * 255);
        }
    }
    static constexpr Matrix XYZ{
        0.4124f / 0.95047f, 0.3576f / 0.95047f, 0.1805f / 0.95047f, 0.2126f, 0.7152f, 0.0722f,
        0.0193f / 1.08883f, 0.1192f / 1.08883f, 0.9505f / 1.08883f};
    const Colour xyz = times(XYZ, {linear[0], linear[1], linear[2]});
    std::array<float, 3> root_slope{};  // Of CIELAB's f at each of X, Y, Z.
    for (std::size_t c = 0; c < 3; ++c) {
        const float t = xyz[c];
        if (t > 216.0f / 24389) {
            const auto root = static_cast<float>(cube_root(t));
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

// The picture blurred, with its edge mirrored as the measure does.
std::vector<Colour> blurred(const std::vector<Colour>& colours) {
    auto mirror = [](int position, int size) {
        return position < 0 ? -position - 1 : position >= size ? 2 * size - position - 1 : position;
    };
    std::vector<Colour> across(colours.size());
    std::vector<Colour> result(colours.size());
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Colour>& in = pass == 0 ? colours : across;
        std::vector<Colour>& out = pass == 0 ? across : result;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                Colour sum{};
                for (int k = -REACH; k <= REACH; ++k) {
                    const int other =
                        mirror((pass == 0 ? x : y) + k, pass == 0 ? SCREEN_WIDTH : SCREEN_HEIGHT);
                    const Colour& colour =
                        pass == 0 ? in[index_of(other, y)] : in[index_of(x, other)];
                    for (std::size_t c = 0; c < 3; ++c)
                        sum[c] += KERNEL[static_cast<std::size_t>(k + REACH)] * colour[c];
                }
                out[index_of(x, y)] = sum;
            }
        }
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

struct Search {
    std::vector<std::uint8_t>& ink;
    std::vector<std::uint8_t>& pairs;
    std::vector<Colour> target = std::vector<Colour>(SCREEN_PIXELS);
    std::vector<Matrix> derivative = std::vector<Matrix>(SCREEN_PIXELS);
    // Screen minus picture; none where the screen is not yet chosen.
    std::vector<Colour> difference = std::vector<Colour>(SCREEN_PIXELS);
    // The difference of the cells chosen so far, blurred (with none beyond the picture).
    std::vector<Colour> blurred_difference = std::vector<Colour>(SCREEN_PIXELS);
};

// Dithers a cell by Floyd-Steinberg restricted to pair, from the carried error; leaves the
// ink in bits and the error along the pair that is carried on in carry.
void dither_cell(const Search& search, int left, int top, const Pair& pair, CellCarry& carry,
                 std::array<std::uint8_t, 64>& bits) {
    const Colour a = spectrum_colour(pair.first);
    const Colour b = spectrum_colour(pair.second);
    const Colour step{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float span = step[0] * step[0] + step[1] * step[1] + step[2] * step[2];
    for (int y = 0; y < CELL; ++y) {
        for (int x = 0; x < CELL; ++x) {
            const Colour& own = search.target[index_of(left + x, top + y)];
            const Colour& error = carry_at(carry, x, y);
            float along = 0;
            for (std::size_t c = 0; c < 3; ++c)
                along += (std::clamp(own[c] + error[c], 0.0f, 255.0f) - a[c]) * step[c];
            const float position = span == 0 ? 0 : std::clamp(along / span, 0.0f, 1.0f);
            const bool second = position > 0.5f;
            bits[static_cast<std::size_t>(y * CELL + x)] = second ? 1 : 0;
            const float rest = position - (second ? 1.0f : 0.0f);
            for (const auto& [dx, dy, weight] :
                 {std::array<float, 3>{1, 0, 7 / 16.0f}, std::array<float, 3>{-1, 1, 3 / 16.0f},
                  std::array<float, 3>{0, 1, 5 / 16.0f}, std::array<float, 3>{1, 1, 1 / 16.0f}}) {
                Colour& share = carry_at(carry, x + static_cast<int>(dx), y + static_cast<int>(dy));
                for (std::size_t c = 0; c < 3; ++c)
                    share[c] += weight * rest * step[c];
            }
        }
    }
}

// The blurred difference over a cell's window (the cell and REACH pixels round it) of the
// cell's pixels alone, given their differences.
using WindowColours = std::array<Colour, WINDOW * WINDOW>;
void blur_cell(const std::array<Colour, 64>& cell, WindowColours& out) {
    std::array<Colour, CELL * WINDOW> across{};
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x)
            for (int k = 0; k <= 2 * REACH; ++k)
                for (std::size_t c = 0; c < 3; ++c)
                    across[static_cast<std::size_t>(y * WINDOW + x + k)][c] +=
                        // cppcheck-suppress containerOutOfBounds
                        KERNEL[static_cast<std::size_t>(k)] *
                        cell[static_cast<std::size_t>(y * CELL + x)][c];
    out = {};
    for (int y = 0; y < CELL; ++y)
        for (int k = 0; k <= 2 * REACH; ++k)
            for (int x = 0; x < WINDOW; ++x)
                for (std::size_t c = 0; c < 3; ++c)
                    out[static_cast<std::size_t>((y + k) * WINDOW + x)][c] +=
                        // cppcheck-suppress containerOutOfBounds
                        KERNEL[static_cast<std::size_t>(k)] *
                        across[static_cast<std::size_t>(y * WINDOW + x)][c];
}

// Whether a place of a cell's window is scored: in the picture, and finished once the cell
// is (above the cell, or level with it and not to its right).
bool scored(int left, int top, int wx, int wy) {
    const int x = left - REACH + wx;
    const int y = top - REACH + wy;
    return inside(x, y) && (wy < REACH || (wy < REACH + CELL && wx < REACH + CELL));
}

void choose_cell(Search& search, Carried& carried, const CellChoices& choices,
                 std::size_t candidates, int column, int row) {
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
    float best_error = 0;
    std::size_t best = 0;
    CellCarry best_carry{};
    std::array<std::uint8_t, 64> best_bits{};
    WindowColours best_window{};
    // The best pairs by their mixtures, and the first's twin of the other brightness, so that
    // BRIGHT is chosen by the result it gives.
    std::array<std::uint8_t, PAIR_COUNT + 1> tried{};
    const std::size_t first_count = std::min(candidates, PAIR_COUNT);
    std::copy_n(choices.ranked.begin(), first_count, tried.begin());
    const auto twin = static_cast<std::uint8_t>((choices.ranked[0] + PAIR_COUNT / 2) % PAIR_COUNT);
    const bool twin_tried =
        std::find(tried.begin(), tried.begin() + static_cast<std::ptrdiff_t>(first_count), twin) !=
        tried.begin() + static_cast<std::ptrdiff_t>(first_count);
    tried[first_count] = twin;
    const std::size_t tried_count = first_count + (twin_tried ? 0 : 1);
    for (std::size_t candidate = 0; candidate < tried_count; ++candidate) {
        const Pair pair = PAIRS[tried[candidate]];
        CellCarry carry = incoming;
        std::array<std::uint8_t, 64> bits{};
        dither_cell(search, left, top, pair, carry, bits);
        const Colour a = spectrum_colour(pair.first);
        const Colour b = spectrum_colour(pair.second);
        std::array<Colour, 64> differences{};
        for (int y = 0; y < CELL; ++y)
            for (int x = 0; x < CELL; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * CELL + x);
                const Colour& shown = bits[at] ? b : a;
                const Colour& own = search.target[index_of(left + x, top + y)];
                differences[at] = {shown[0] - own[0], shown[1] - own[1], shown[2] - own[2]};
            }
        WindowColours window{};
        blur_cell(differences, window);
        float error = 0;
        for (int wy = 0; wy < WINDOW; ++wy)
            for (int wx = 0; wx < WINDOW; ++wx) {
                if (!scored(left, top, wx, wy))
                    continue;
                const auto at = static_cast<std::size_t>(wy * WINDOW + wx);
                const Colour& before =
                    search.blurred_difference[index_of(left - REACH + wx, top - REACH + wy)];
                const Colour total{window[at][0] + before[0], window[at][1] + before[1],
                                   window[at][2] + before[2]};
                error += length(
                    times(search.derivative[index_of(left - REACH + wx, top - REACH + wy)], total));
            }
        // Equal errors keep the earlier candidate: the choice is the same on every run.
        if (candidate == 0 || error < best_error) {
            best_error = error;
            best = candidate;
            best_carry = carry;
            best_bits = bits;
            best_window = window;
        }
    }
    const Pair pair = PAIRS[tried[best]];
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
                for (std::size_t c = 0; c < 3; ++c)
                    seen[c] += best_window[static_cast<std::size_t>(wy * WINDOW + wx)][c];
            }
    // The error carried on: into the cell to the right and the row below; what fell back into
    // the finished cell to the left is dropped.
    for (int y = 0; y <= CELL; ++y)
        for (int x = y == CELL ? -1 : CELL; x <= CELL; ++x)
            if (top + y <= SCREEN_HEIGHT)
                carried.at(left + x, top + y) = carry_at(best_carry, x, y);
}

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
            const float weight = KERNEL[static_cast<std::size_t>(dx + REACH)] *
                                 KERNEL[static_cast<std::size_t>(dy + REACH)];
            const std::size_t near = index_of(x + dx, y + dy);
            const Colour moved = times(search.derivative[near], change);
            for (std::size_t c = 0; c < 3; ++c)
                field.seen[near][c] += weight * moved[c];
            field.lengths[near] = length(field.seen[near]);
        }
}

// How much the error changes when the pixel at (x, y) takes its pair's other colour.
float flip_gain(const Search& search, Field& field, int x, int y) {
    const int left = x / CELL * CELL;
    const int top = y / CELL * CELL;
    const CellSteps& steps = cell_steps(search, field, left, top);
    const float sign = search.ink[index_of(x, y)] ? -1.0f : 1.0f;
    float gain = 0;
    for (int dy = -REACH; dy <= REACH; ++dy)
        for (int dx = -REACH; dx <= REACH; ++dx) {
            if (!inside(x + dx, y + dy))
                continue;
            const float weight = KERNEL[static_cast<std::size_t>(dx + REACH)] *
                                 KERNEL[static_cast<std::size_t>(dy + REACH)];
            const std::size_t near = index_of(x + dx, y + dy);
            const Colour& moved = steps.moved[static_cast<std::size_t>(
                (y + dy - top + REACH) * WINDOW + x + dx - left + REACH)];
            const Colour& now = field.seen[near];
            const float part = sign * weight;
            gain += length({now[0] + part * moved[0], now[1] + part * moved[1],
                            now[2] + part * moved[2]}) -
                    field.lengths[near];
        }
    return gain;
}

std::size_t cell_of(int x, int y) {
    return static_cast<std::size_t>((y / CELL) * COLUMNS + x / CELL);
}

// Flips, in raster order over the pixels marked, every pixel whose flip lowers the error, and
// marks the pixels round each flip for the next pass, until a pass flips none.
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
                if (flip_gain(search, field, x, y) >= -GAIN)
                    continue;
                set_pixel(search, field, x, y, pair, search.ink[index_of(x, y)] ? 0 : 1);
                flipped = true;
                for (int dy = -REACH; dy <= REACH; ++dy)
                    for (int dx = -REACH; dx <= REACH; ++dx)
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
float window_error(const Field& field, int left, int top) {
    float error = 0;
    for (int y = top - REACH; y < top + CELL + REACH; ++y)
        for (int x = left - REACH; x < left + CELL + REACH; ++x)
            if (inside(x, y))
                error += field.lengths[index_of(x, y)];
    return error;
}

// Tries each cell again with each of its candidates, started from the pair's nearer colour at
// every pixel and refined inside the cell, and keeps the best.
void look_again(Search& search, Field& field, const std::vector<CellChoices>& choices,
                std::size_t candidates, const std::vector<std::uint8_t>& movable) {
    std::vector<std::uint8_t> marked(SCREEN_PIXELS);
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row * COLUMNS + column);
            if (choices[cell].exact)
                continue;
            const int left = column * CELL;
            const int top = row * CELL;
            std::uint8_t best_pair = search.pairs[cell];
            std::array<std::uint8_t, 64> best_bits{};
            for (int i = 0; i < 64; ++i)
                best_bits[static_cast<std::size_t>(i)] =
                    search.ink[index_of(left + i % 8, top + i / 8)];
            float best_error = window_error(field, left, top);
            for (std::size_t candidate = 0; candidate < std::min(candidates, PAIR_COUNT);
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
                const float error = window_error(field, left, top);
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

// Refines the chosen screen pixel by pixel outside the exact cells, and again after each
// second look at every cell.
void refine_pixels(Search& search, const std::vector<CellChoices>& choices,
                   const SearchEffort& effort) {
    const std::vector<Colour>& seen = search.blurred_difference;
    Field field;
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i) {
        field.seen[i] = times(search.derivative[i], seen[i]);
        field.lengths[i] = length(field.seen[i]);
    }
    std::vector<std::uint8_t> movable(SCREEN_PIXELS);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            movable[index_of(x, y)] = choices[cell_of(x, y)].exact ? 0 : 1;
    for (int look = 0; look <= effort.second_looks; ++look) {
        if (look > 0)
            look_again(search, field, choices, effort.candidates, movable);
        std::vector<std::uint8_t> marked = movable;
        flip_while_better(search, field, movable, marked, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
}

}  // namespace

void search_pairs(const RgbPicture& picture, const std::vector<CellChoices>& choices,
                  const SearchEffort& effort, std::vector<std::uint8_t>& cell_pairs,
                  std::vector<std::uint8_t>& ink) {
    assert(choices.size() == static_cast<std::size_t>(COLUMNS * ROWS));
    cell_pairs.assign(choices.size(), 0);
    ink.assign(SCREEN_PIXELS, 0);
    Search search{ink, cell_pairs};
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i)
        search.target[i] = {static_cast<float>(picture.rgb[3 * i]),
                            static_cast<float>(picture.rgb[3 * i + 1]),
                            static_cast<float>(picture.rgb[3 * i + 2])};
    const std::vector<Colour> seen = blurred(search.target);
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i)
        search.derivative[i] = lab_derivative(seen[i]);
    Carried carried;
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column)
            choose_cell(search, carried, choices[static_cast<std::size_t>(row * COLUMNS + column)],
                        effort.candidates, column, row);
    refine_pixels(search, choices, effort);
}

}  // namespace mirva::fit
// NOLINTEND(bugprone-misplaced-widening-cast, bugprone-implicit-widening-of-multiplication-result)
