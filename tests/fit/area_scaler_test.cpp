// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/area_scaler.h"

#include <gtest/gtest.h>

#include <random>

namespace mirva::fit {

using namespace screen;
namespace {

// The area average by its definition: for each result pixel, every source pixel weighted by the
// area of their overlap, in units where the source is width_out x height_out per pixel.
RgbPicture reference_scale(const RgbPicture& source, PictureSize size) {
    // The span of result pixel `result` and that of pixel `source_index` are measured on one
    // common scale, and this returns the length of their intersection, never negative. For 7
    // source pixels into 3, result 0 spans 0..7 and meets sources 0, 1 and 2 by 3, 3 and 1.
    auto overlap = [](long result, long result_length, long source_index, long source_length) {
        long low = std::max(result * source_length, source_index * result_length);
        long high = std::min((result + 1) * source_length, (source_index + 1) * result_length);
        return std::max(0L, high - low);
    };
    RgbPicture result{size.width, size.height, {}, {}};
    // The x overlaps of one result pixel total source.width and its y overlaps total
    // source.height, so its weights sum to this area and dividing by it gives the mean.
    const long area = long{source.width} * source.height;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                long sum = 0;
                for (int sy = 0; sy < source.height; ++sy) {
                    for (int sx = 0; sx < source.width; ++sx) {
                        sum += overlap(x, size.width, sx, source.width) *
                               overlap(y, size.height, sy, source.height) *
                               source.rgb[3 * (std::size_t(sy) * source.width + sx) + c];
                    }
                }
                // Adding half the area before the truncating division rounds the mean half up.
                result.rgb.push_back(static_cast<std::uint8_t>((sum + area / 2) / area));
            }
        }
    }
    return result;
}

// About one byte in four is 255, so full values occur often, and the rest come uniformly from
// 0..255. A fixed seed makes each case repeatable.
RgbPicture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    RgbPicture picture{width, height, {}, {}};
    picture.rgb.resize(3 * std::size_t(width) * height);
    for (auto& byte : picture.rgb)
        byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random() % 256);
    return picture;
}

// Returns the 3 × width bytes of row y, the form add_row takes.
std::span<const std::uint8_t> row_of(const RgbPicture& picture, int y) {
    const std::size_t row_bytes = 3 * std::size_t(picture.width);
    return std::span(picture.rgb).subspan(std::size_t(y) * row_bytes, row_bytes);
}

TEST(FittedSize, KeepsWhatFitsAndFillsOneSideOfTheScreen) {
    struct Case {
        int width, height;
        PictureSize expected;
    };
    // A picture that already fits keeps its size. Otherwise it is scaled to fill 256 across or 192
    // down, whichever limits it, and the other side's share is truncated. For 601 x 203 the share
    // is 86.47, which gives 86.
    for (const Case& c : std::vector<Case>{
             {256, 192, {256, 192}},
             {1, 1, {1, 1}},
             {256, 10, {256, 10}},
             {257, 192, {256, 191}},    // 192 x 256 / 257 = 191.3
             {4000, 3000, {256, 192}},  // The screen's proportions.
             {300, 100, {256, 85}},     // 100 x 256 / 300 = 85.3
             {601, 203, {256, 86}},     // 203 x 256 / 601 = 86.47
             {50, 700, {14, 192}},      // 50 x 192 / 700 = 13.7
             {16384, 1, {256, 1}},      // Never below one pixel.
             {1, 16384, {1, 192}},
             {16384, 16384, {192, 192}},
             {1000, 750, {256, 192}},
             {512, 385, {255, 192}},  // 512 x 192 / 385 = 255.3
         }) {
        PictureSize size = fitted_size(c.width, c.height);
        EXPECT_EQ(size, c.expected) << c.width << "x" << c.height;
    }
}

TEST(AreaScaler, EqualsTheAreaAverageByDefinition) {
    struct Case {
        int width, height;
        PictureSize size;
    };
    unsigned seed = 1;
    // The seed advances with each case, so no two cases share their noise.
    for (const Case& c : std::vector<Case>{
             {7, 5, {3, 2}},      // Fractional shares both ways.
             {9, 9, {3, 3}},      // Whole blocks.
             {10, 3, {10, 1}},    // One axis only.
             {13, 11, {12, 10}},  // Nearly no reduction: most pixels split.
             {5, 4, {5, 4}},      // No scaling at all: the pixels themselves.
             {64, 1, {1, 1}},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RgbPicture source = noise(c.width, c.height, seed++);
        AreaScaler scaler(c.width, c.height, c.size);
        for (int y = 0; y < c.height; ++y)
            scaler.add_row(y, row_of(source, y));
        // The colour given to finish comes back as the result's margin, as the last check
        // requires.
        RgbPicture scaled = scaler.finish({1, 2, 3});
        EXPECT_EQ(scaled.width, c.size.width);
        EXPECT_EQ(scaled.height, c.size.height);
        // Exact equality: the scaler must round every component just as the reference does, with
        // no tolerance.
        EXPECT_EQ(scaled.rgb, reference_scale(source, c.size).rgb);
        EXPECT_EQ(scaled.margin, (std::array<std::uint8_t, 3>{1, 2, 3}));
    }
}

TEST(AreaScaler, TakesRowsInAnyOrderAndInInterlacedPieces) {
    RgbPicture source = noise(23, 17, 99);
    const PictureSize size{10, 7};
    AreaScaler whole(23, 17, size);
    for (int y = 0; y < 17; ++y)
        whole.add_row(y, row_of(source, y));
    // Each row in two pieces, the last rows first: odd columns, then even ones.
    AreaScaler pieces(23, 17, size);
    // Rows arrive bottom first, and each row comes in two interlaced passes: odd columns from
    // offset 1 with step 2, then even columns. They must add up to the same sums as whole rows in
    // order.
    for (int y = 16; y >= 0; --y) {
        pieces.add_row(y, row_of(source, y), 1, 2);
        pieces.add_row(y, row_of(source, y), 0, 2);
    }
    // Only the pixel bytes are compared; both margins are left at the default.
    EXPECT_EQ(pieces.finish({}).rgb, whole.finish({}).rgb);
}

}  // namespace
}  // namespace mirva::fit
