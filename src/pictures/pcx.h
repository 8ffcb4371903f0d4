// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "base/reader.h"
#include "screen/options.h"
#include "screen/palette.h"
#include "screen/rgb_picture.h"
#include "screen/screen_image.h"
#include "screen/source_info.h"
#include "screen/written_rows.h"

namespace mirva::pictures {

inline constexpr std::size_t PCX_HEADER_BYTES = 128;
/// The palette marker byte and the 256 colours that end an 8-bit file.
inline constexpr std::size_t PCX_PALETTE_BYTES = 1 + 768;
inline constexpr std::uint8_t PCX_PALETTE_MARKER = 0x0C;

/// How the decoded values of a file fill its picture. When bytes_per_line is at least the
/// width, the values come in height lines of bytes_per_line, of which the first width are
/// pixels (lines are padded, to an even length by most writers); otherwise they are the
/// pixels in one continuous stream.
struct PcxLayout {
    int width = 0;   // 0..256, or 0..16384 for a picture to be scaled down.
    int height = 0;  // 0..192, or 0..16384; at most 64 megapixels.
    std::size_t bytes_per_line = 0;
    bool run_length = true;  // False for raw data, whose bytes are the values.
};

/// Takes a reader of the pixel data and the layout; writes the picture's pixels row-major into
/// pixels. Decoding ends when the picture is complete or the data end; pixels the data do not
/// reach are left as they were. Fails as the reader does when the source holds fewer bytes than
/// it promised and they are needed, and with "Error interno" when the layout is out of range or
/// pixels cannot hold it.
void decode_pcx_pixels(base::Reader& data, const PcxLayout& layout, std::span<std::uint8_t> pixels);

/// Takes an 8-bit PCX file of at most 256x192 (or of the limit given); returns its picture and
/// fills all 256 entries of picture_palette. Fails with the PCX reader's messages. Notes the
/// size and palette in info.
screen::Picture read_pcx_picture(base::ByteSource& source, screen::Palette& picture_palette,
                                 screen::PictureLimit limit = screen::SCREEN_LIMIT,
                                 screen::SourceInfo* info = nullptr);

/// Takes the rows of a picture of the size, any byte a pixel; returns the bytes of a PCX file of
/// it, run-length coded without runs across lines, with the Spectrum colours (entries from 16 up
/// are black). Fails with "Error interno" for a row of another width.
std::vector<std::uint8_t> encode_pcx(const screen::PictureRows& rows, screen::PictureSize size);

/// Takes a screen, its border colour and the options; returns the bytes of a PCX file of the screen
/// in the 16 Spectrum colours.
std::vector<std::uint8_t> write_pcx_screen(const screen::ScreenImage& screen,
                                           std::uint8_t border_colour,
                                           const screen::Options& options);

}  // namespace mirva::pictures
