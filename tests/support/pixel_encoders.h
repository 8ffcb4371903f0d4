// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirva::testing {

/// The GIF file encode_gif makes of 256x192 pixels held in memory, top row first.
std::vector<std::uint8_t> encode_gif_pixels(std::span<const std::uint8_t> pixels);

/// The PCX file encode_pcx makes of 256x192 pixels held in memory, top row first.
std::vector<std::uint8_t> encode_pcx_pixels(std::span<const std::uint8_t> pixels);

/// The LZW code stream of pixels 0..15 with a minimum code size of 4, written the plainest way:
/// a map of strings, a clear code first and after code 4095 is added, codes growing a bit after
/// code 2^size is added, least significant bit first. The bytes without their sub-blocks.
std::vector<std::uint8_t> plain_lzw_stream(std::span<const std::uint8_t> pixels);

}  // namespace mirva::testing
