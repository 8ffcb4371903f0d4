// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/lab.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <span>

#include "fit/roots.h"
#include "screen/screen_image.h"

namespace mirva::fit {

using namespace screen;

namespace {

// Steps of the tables: 16 a component value, 4096 over 0..1 of the cube root's argument.
inline constexpr int LINEAR_STEPS = 16;
inline constexpr int ROOT_STEPS = 4096;

// Sampled tables so that lab_colour needs no power or cube root per call: linear[i] holds the sRGB
// transfer function of i / (255 * 16), root[i] holds CIELAB's f of i / 4096.
struct LabTables {
    std::array<float, 256 * LINEAR_STEPS + 1> linear{};
    std::array<float, ROOT_STEPS + 1> root{};
    LabTables() {
        for (std::size_t i = 0; i < linear.size(); ++i) {
            const double value = static_cast<double>(i) / (255.0 * LINEAR_STEPS);
            linear[i] = static_cast<float>(value <= 0.04045 ? value / 12.92
                                                            : power_2_4((value + 0.055) / 1.055));
        }
        // CIELAB's f: a cube root above (6/29)^3, a straight line below it.
        for (std::size_t i = 0; i < root.size(); ++i) {
            const double t = static_cast<double>(i) / ROOT_STEPS;
            root[i] = static_cast<float>(t > 216.0 / 24389.0 ? cube_root(t)
                                                             : t * 24389.0 / 3132.0 + 4.0 / 29.0);
        }
    }
};

// Built once, on the first call, as a function-local static; later calls return the same tables.
const LabTables& tables() {
    static const LabTables made;
    return made;
}

// Returns the entry nearest to position, which is clamped first, so a negative position reads
// entry 0 and one past the end reads the last entry.
float look_up(std::span<const float> table, float position) {
    const float clamped = std::clamp(position, 0.0f, static_cast<float>(table.size() - 1));
    // Rounded half away from zero; clamped - whole is exact, as 0 <= clamped < 2^23.
    auto whole = static_cast<std::size_t>(clamped);
    // For example, position 2.5 reads entry 3 and position 2.49 reads entry 2.
    if (clamped - static_cast<float>(whole) >= 0.5f)
        ++whole;
    return table[whole];
}

// The index of column x of row y in a row-major 256-wide array (x, y >= 0).
std::size_t index_of(int x, int y) {
    return static_cast<std::size_t>(y) * SCREEN_WIDTH + static_cast<std::size_t>(x);
}

// One pass of the blur along rows (step 1) or columns (step 256), mirroring the picture's edge.
void blur_pass(const std::vector<Colour>& in, std::vector<Colour>& out, bool along_rows) {
    // exp(-k^2 / 2) for k = 0..3, divided by their sum over -3..3.
    static constexpr std::array<float, 4> WEIGHTS{0.399050f, 0.242036f, 0.054005f, 0.004433f};
    const int length = along_rows ? SCREEN_WIDTH : SCREEN_HEIGHT;
    // Reflects about the edge, repeating the edge pixel: -1 maps to 0, -3 to 2, 256 to 255 and 258
    // to 253 for a row of 256.
    auto mirror = [length](int position) {
        return position < 0         ? -position - 1
               : position >= length ? 2 * length - position - 1
                                    : position;
    };
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const int position = along_rows ? x : y;
            Colour sum{};
            // The seven weights sum to 1 within float rounding, so a flat area keeps its colour.
            for (int k = -3; k <= 3; ++k) {
                const int other = mirror(position + k);
                const Colour& colour = in[along_rows ? index_of(other, y) : index_of(x, other)];
                const float weight = WEIGHTS[static_cast<std::size_t>(std::abs(k))];
                for (std::size_t c = 0; c < 3; ++c)
                    sum[c] += weight * colour[c];
            }
            // Written to a separate buffer because later pixels of the same pass still read their
            // unblurred neighbours from in.
            out[index_of(x, y)] = sum;
        }
    }
}

}  // namespace

Colour lab_colour(const Colour& srgb) {
    const LabTables& made = tables();
    // A component of 255 gives position 4080, whose entry is the transfer function at exactly 1.
    const float red = look_up(made.linear, srgb[0] * LINEAR_STEPS);
    const float green = look_up(made.linear, srgb[1] * LINEAR_STEPS);
    const float blue = look_up(made.linear, srgb[2] * LINEAR_STEPS);
    // XYZ of D65 sRGB, each divided by the white point's.
    const float x = (0.4124f * red + 0.3576f * green + 0.1805f * blue) / 0.95047f;
    const float y = 0.2126f * red + 0.7152f * green + 0.0722f * blue;
    const float z = (0.0193f * red + 0.1192f * green + 0.9505f * blue) / 1.08883f;
    // The white point's Y is 1, which reads root[4096] = 1. Arguments slightly above 1 are clamped
    // to that entry.
    const float fx = look_up(made.root, x * ROOT_STEPS);
    const float fy = look_up(made.root, y * ROOT_STEPS);
    const float fz = look_up(made.root, z * ROOT_STEPS);
    // White gives fx = fy = fz of about 1, so L* is about 100 and a*, b* are about 0. Black gives
    // f = 4/29 for all three, so L* = 116 * 4/29 - 16 = 0.
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

const std::array<Colour, 16>& spectrum_labs() {
    // Built once, on the first call, from the same table lookups as any other colour, so the
    // distances between them are consistent.
    static const std::array<Colour, 16> labs = [] {
        std::array<Colour, 16> made{};
        for (std::uint8_t index = 0; index < 16; ++index)
            made[index] = lab_colour(spectrum_colour(index));
        return made;
    }();
    return labs;
}

std::vector<Colour> blurred_picture(const RgbPicture& picture) {
    assert(picture.width == SCREEN_WIDTH && picture.height == SCREEN_HEIGHT);
    assert(picture.rgb.size() == SCREEN_PIXELS * 3);
    std::vector<Colour> colours(SCREEN_PIXELS);
    for (std::size_t i = 0; i < SCREEN_PIXELS; ++i)
        colours[i] = {static_cast<float>(picture.rgb[3 * i]),
                      static_cast<float>(picture.rgb[3 * i + 1]),
                      static_cast<float>(picture.rgb[3 * i + 2])};
    std::vector<Colour> across(SCREEN_PIXELS);
    // The Gaussian is separable: the rows are blurred into across, then the columns are blurred
    // back into colours, which is reused as the output.
    blur_pass(colours, across, true);
    blur_pass(across, colours, false);
    return colours;
}

std::vector<Colour> blurred_lab_blocks(const std::vector<Colour>& colours) {
    assert(colours.size() == SCREEN_PIXELS);
    std::vector<Colour> blocks;
    blocks.reserve(SCREEN_PIXELS / 4);
    // Both x and y are even, so the offsets 1, 256 and 257 (right, below, below-right) stay inside
    // the picture. The blocks come out row-major, 128 per row.
    for (int y = 0; y < SCREEN_HEIGHT; y += 2) {
        for (int x = 0; x < SCREEN_WIDTH; x += 2) {
            Colour mean{};
            for (std::size_t offset : {0u, 1u, 256u, 257u}) {
                const Colour& colour = colours[index_of(x, y) + offset];
                for (std::size_t c = 0; c < 3; ++c)
                    mean[c] += colour[c] / 4;
            }
            // The four pixels are averaged in blurred sRGB, and only that mean is converted to
            // CIELAB.
            blocks.push_back(lab_colour(mean));
        }
    }
    return blocks;
}

}  // namespace mirva::fit
