// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/area_scaler.h"

#include <algorithm>
#include <cassert>

namespace mirva::fit {

using namespace screen;

// Worked example: for 1000x300, 1000 x 192 >= 300 x 256, so the width fills at 256 and the height
// is (2 x 76800 + 1000) / 2000 = 77, the nearest whole number to 76.8.
PictureSize fitted_size(int width, int height) {
    assert(width >= 1 && width <= MAX_DECODED_SIDE && height >= 1 && height <= MAX_DECODED_SIDE);
    if (width <= SCREEN_WIDTH && height <= SCREEN_HEIGHT)
        return {width, height};
    // Products of sides up to 16384 and 256 stay far inside 64 bits.
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // The floor of 1 keeps a thin picture visible: a 16384x1 picture would otherwise round its
    // height, 256 / 16384, down to 0.
    auto rounded = [](std::uint64_t numerator, std::uint64_t denominator) {
        return static_cast<int>(
            std::max<std::uint64_t>(1, (2 * numerator + denominator) / (2 * denominator)));
    };
    // The side that is longer relative to the screen's fills it; the other follows.
    if (w * SCREEN_HEIGHT >= h * SCREEN_WIDTH)
        return {SCREEN_WIDTH, rounded(h * SCREEN_WIDTH, w)};
    return {rounded(w * SCREEN_HEIGHT, h), SCREEN_HEIGHT};
}

// Returns, for each of the source_length source pixels, the result pixel it starts in and its
// units there. Example, 5 source pixels to 2: pixel 2 spans units 4..6 while result 0 ends at 5,
// so it gives {0, 1}, its other unit going to result 1; pixel 4 gives {1, 2}.
std::vector<AreaScaler::Share> AreaScaler::shares(int source_length, int length) {
    // Source pixel s spans units [s length, (s + 1) length); result pixel r spans
    // [r source_length, (r + 1) source_length). A source pixel is no longer than a result pixel,
    // so it falls in one or two of them.
    const auto units_in = static_cast<std::uint32_t>(length);
    const auto units_out = static_cast<std::uint32_t>(source_length);
    std::vector<Share> result(static_cast<std::size_t>(source_length));
    for (std::uint32_t s = 0; s < units_out; ++s) {
        const std::uint32_t start = s * units_in;  // At most 16384 x 256.
        const std::uint32_t first = start / units_out;
        const std::uint32_t end_of_first = (first + 1) * units_out;
        result[s] = {first, std::min(start + units_in, end_of_first) - start};
    }
    return result;
}

// same_size_ is fixed here, and it decides for both add_row and finish whether pixels are copied
// or averaged.
AreaScaler::AreaScaler(int source_width, int source_height, PictureSize size)
    : source_width_(source_width),
      source_height_(source_height),
      size_(size),
      same_size_(size.width == source_width && size.height == source_height) {
    assert(source_width >= 1 && source_width <= MAX_DECODED_SIDE);
    assert(source_height >= 1 && source_height <= MAX_DECODED_SIDE);
    assert(size.width >= 1 && size.width <= source_width);
    assert(size.height >= 1 && size.height <= source_height);
    const auto pixels =
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    // At the same size only the copy buffer is made; the shares, line_ and sums_ stay empty.
    if (same_size_) {
        copied_.resize(3 * pixels);
        return;
    }
    column_shares_ = shares(source_width, size.width);
    row_shares_ = shares(source_height, size.height);
    // One spare pixel: the second share of the last column is always zero units.
    line_.resize(3 * (static_cast<std::size_t>(size.width) + 1));
    sums_.resize(3 * pixels);
}

void AreaScaler::add_row(int y, std::span<const std::uint8_t> row, int x_first, int x_step) {
    assert(y >= 0 && y < source_height_ && x_first >= 0 && x_step >= 1);
    assert(row.size() >= 3 * static_cast<std::size_t>(source_width_));
    const auto width = static_cast<std::size_t>(source_width_);
    const auto first = static_cast<std::size_t>(x_first);
    const auto step = static_cast<std::size_t>(x_step);
    // Pixels that arrive in several strided passes go straight to their own places in the copy.
    if (same_size_) {
        const std::size_t row_start = static_cast<std::size_t>(y) * 3 * width;
        if (first == 0 && step == 1) {
            std::copy_n(row.begin(), 3 * width, copied_.begin() + std::ptrdiff_t(row_start));
            return;
        }
        for (std::size_t x = first; x < width; x += step) {
            for (std::size_t c = 0; c < 3; ++c)
                copied_[row_start + 3 * x + c] = row[3 * x + c];
        }
        return;
    }

    // Across: each result pixel of the line gathers at most source_width units x 255.
    std::fill(line_.begin(), line_.end(), 0);
    // line_ is cleared above because it holds only this row's sums. Each pixel puts share.units
    // times its value into its first result pixel and the rest into the next one; for the last
    // column that next one is the spare pixel, and it gets zero units.
    const auto units_across = static_cast<std::uint32_t>(size_.width);
    for (std::size_t x = first; x < width; x += step) {
        const Share& share = column_shares_[x];
        const std::uint32_t rest = units_across - share.units;
        const std::size_t at = 3 * static_cast<std::size_t>(share.first);
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t value = row[3 * x + c];
            line_[at + c] += share.units * value;
            line_[at + 3 + c] += rest * value;
        }
    }

    // Down: the line joins the one or two result rows the source row falls in.
    const Share& share = row_shares_[static_cast<std::size_t>(y)];
    // rest is 64-bit so that line_ times rest is formed in 64 bits. A sum can reach source_width x
    // source_height units x 255, which is more than 32 bits hold.
    const std::uint64_t rest = static_cast<std::uint32_t>(size_.height) - share.units;
    const std::size_t line_length = 3 * static_cast<std::size_t>(size_.width);
    const std::size_t at = static_cast<std::size_t>(share.first) * line_length;
    for (std::size_t i = 0; i < line_length; ++i)
        sums_[at + i] += static_cast<std::uint64_t>(line_[i]) * share.units;
    // This guard is needed. The last source row has a rest of 0, and sums_ has no spare row, so
    // writing its second share would run past the end.
    if (rest != 0) {
        for (std::size_t i = 0; i < line_length; ++i)
            sums_[at + line_length + i] += line_[i] * rest;
    }
}

// Each mean is the weighted sum plus half the area, divided by the area, which rounds to the
// nearest. For example, an area of 6 and a sum of 9 give (9 + 3) / 6 = 2.
RgbPicture AreaScaler::finish(std::array<std::uint8_t, 3> margin) {
    RgbPicture picture{size_.width, size_.height, {}, margin};
    if (same_size_) {
        picture.rgb = std::move(copied_);
        // copied_ is cleared after the move so that it is known to be empty; the scaler keeps no
        // result once finish has run.
        copied_.clear();
        return picture;
    }
    // Every result pixel covers source_width x source_height square units.
    const std::uint64_t area =
        static_cast<std::uint64_t>(source_width_) * static_cast<std::uint64_t>(source_height_);
    picture.rgb.resize(sums_.size());
    for (std::size_t i = 0; i < sums_.size(); ++i)
        picture.rgb[i] = static_cast<std::uint8_t>((sums_[i] + area / 2) / area);  // 0..255.
    return picture;
}

RgbPicture widen_picture(const Picture& picture, const Palette& picture_palette) {
    const auto margin = widen_colour(picture_palette[0]);
    // An empty picture returns here, before any AreaScaler is made, because its asserts need each
    // side to be at least 1.
    if (picture.width == 0 || picture.height == 0)
        return {0, 0, {}, margin};
    assert(within_limit(static_cast<std::uint64_t>(picture.width),
                        static_cast<std::uint64_t>(picture.height), RESIZE_LIMIT));
    const auto width = static_cast<std::size_t>(picture.width);
    AreaScaler scaler(picture.width, picture.height, fitted_size(picture.width, picture.height));
    // One row buffer is refilled for each source row. Each index is looked up and widened to three
    // bytes, and the buffer is then handed to add_row as a whole row, rows in order.
    std::vector<std::uint8_t> row(3 * width);
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            const auto colour = widen_colour(picture_palette[picture.pixels[start + x]]);
            std::copy(colour.begin(), colour.end(), &row[3 * x]);
        }
        scaler.add_row(y, row);
    }
    return scaler.finish(margin);
}

}  // namespace mirva::fit
