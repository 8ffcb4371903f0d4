// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "screen/options.h"
#include "screen/screen_image.h"
#include "screen/written_rows.h"

namespace mirva::pictures {

/// The header of every file written: signature, screen descriptor, colour table and image
/// descriptor up to the LZW minimum code size.
inline constexpr std::size_t GIF_HEADER_BYTES = 72;

/// Takes a screen, its border colour and the options; returns the bytes of a GIF87a file of the
/// screen in the 16 Spectrum colours.
std::vector<std::uint8_t> write_gif_screen(const screen::ScreenImage& screen,
                                           std::uint8_t border_colour,
                                           const screen::Options& options);

/// Takes the rows of a still picture of the size, each pixel 0..15; returns the bytes of the
/// GIF87a file of it with the 16 Spectrum colours. Fails with "Error interno" for a row of
/// another width or a pixel above 15.
std::vector<std::uint8_t> encode_gif(const screen::PictureRows& rows, screen::PictureSize size);

/// Merges code into the code buffer at bit position (least significant bit first) and advances
/// position by size bits. The buffer must reach two bytes past the code's first byte.
void put_code(std::int32_t code, std::span<std::uint8_t> buffer, std::uint32_t& position, int size);

}  // namespace mirva::pictures
