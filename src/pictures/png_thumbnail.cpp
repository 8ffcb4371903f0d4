// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/png_thumbnail.h"

#include <algorithm>

#include "base/failure.h"
#include "fit/area_scaler.h"
#include "pictures/file_palette.h"
#include "pictures/png_chunks.h"
#include "pictures/png_writer.h"
#include "pictures/png_zlib.h"
#include "screen/written_rows.h"

namespace mirva::pictures {

namespace {

inline constexpr std::uint8_t COLOUR_TYPE_RGB = 2;  // Red, green, blue, 8 bits each.
inline constexpr std::uint8_t FILTER_SUB = 1;       // Each byte less the one a pixel to its left.

// The options of the picture the thumbnail is made of: the screen with its border, one frame.
screen::Options bordered(const screen::Options& options, int scale) {
    screen::Options result = options;
    result.border = true;
    result.flash = false;
    result.scale = scale;
    return result;
}

// The picture compressed at libdeflate's highest level, as one IDAT chunk.
std::vector<std::uint8_t> encode_rgb_png(const screen::RgbPicture& picture) {
    std::vector<std::uint8_t> file(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end());
    std::size_t chunk = start_chunk(file, "IHDR");
    append_u32(file, static_cast<std::uint32_t>(picture.width));
    append_u32(file, static_cast<std::uint32_t>(picture.height));
    file.insert(file.end(), {8, COLOUR_TYPE_RGB, 0, 0, 0});  // Deflate, adaptive, no interlace.
    finish_chunk(file, chunk);

    // Neighbouring pixels of an averaged picture are alike: each row is its differences.
    const auto line = static_cast<std::size_t>(picture.width) * 3;
    std::vector<std::uint8_t> raw;
    raw.reserve((line + 1) * static_cast<std::size_t>(picture.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const auto row = std::span(picture.rgb).subspan(y * line, line);
        raw.push_back(FILTER_SUB);
        for (std::size_t x = 0; x < line; ++x)
            raw.push_back(static_cast<std::uint8_t>(row[x] - (x >= 3 ? row[x - 3] : 0)));
    }
    chunk = start_chunk(file, "IDAT");
    append_zlib(file, raw, PNG_SCALED_COMPRESSION_LEVEL);
    finish_chunk(file, chunk);
    finish_chunk(file, start_chunk(file, "IEND"));
    return file;
}

}  // namespace

screen::PictureSize thumbnail_size(int side) {
    base::require(side >= screen::MIN_THUMBNAIL_SIDE && side <= screen::MAX_THUMBNAIL_SIDE);
    const screen::PictureSize whole = screen::written_size(bordered({}, 1));
    if (side >= whole.width) {
        const int scale = std::min(side / whole.width, screen::MAX_SCALE);
        return {whole.width * scale, whole.height * scale};
    }
    // 320x240 is 4:3.
    return {side, std::max(1, (side * 3 + 2) / 4)};
}

std::vector<std::uint8_t> write_png_thumbnail(const screen::ScreenImage& screen,
                                              std::uint8_t border_colour,
                                              const screen::Options& options) {
    const screen::PictureSize size = thumbnail_size(options.thumbnail);
    const screen::Options whole = bordered(options, 1);
    const screen::PictureSize whole_size = screen::written_size(whole);
    if (size.width >= whole_size.width) {
        const screen::Options scaled = bordered(options, size.width / whole_size.width);
        return write_png_screen(screen, border_colour, scaled);
    }
    // The Spectrum colours as the indexed pictures store them, averaged row by row.
    constexpr auto colours = spectrum_colour_bytes();
    const screen::WrittenRows rows(screen, border_colour, whole, false);
    fit::AreaScaler scaler(whole_size.width, whole_size.height, size);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(whole_size.width) * 3);
    for (int y = 0; y < whole_size.height; ++y) {
        const auto indices = rows(y);
        for (std::size_t x = 0; x < indices.size(); ++x) {
            const std::size_t colour = indices[x];
            std::copy_n(colours.begin() + static_cast<std::ptrdiff_t>(3 * colour), 3,
                        rgb.begin() + static_cast<std::ptrdiff_t>(3 * x));
        }
        scaler.add_row(y, rgb);
    }
    return encode_rgb_png(scaler.finish({}));
}

}  // namespace mirva::pictures
