// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/byte_source.h"
#include "base/reader.h"
#include "screen/screen_image.h"
#include "screen/source_info.h"

namespace mirva::containers {

/// Where a file that holds its screen at a fixed place keeps the screen and the border byte.
struct FixedOffsetLayout {
    std::uint64_t screen_offset = 0;
    std::optional<std::uint64_t> border_offset;  // None for files without a border.
};

/// SP: a 38-byte header whose byte 34 is the border, then memory from 16384.
inline constexpr FixedOffsetLayout SP_LAYOUT{38, 34};
/// SNA: a 27-byte header ending in the border byte, then memory from 16384.
inline constexpr FixedOffsetLayout SNA_LAYOUT{27, 26};
/// SIT: a 28-byte header ending in the border byte, then memory from address 0.
inline constexpr FixedOffsetLayout SIT_LAYOUT{28 + 16384, 27};

/// The same through a reader of the whole file; fails as the reader does.
screen::ScreenImage read_fixed_offset_screen(base::Reader& in, const FixedOffsetLayout& layout,
                                             std::uint8_t& border_colour);

/// Takes a source laid out as the layout says; returns its screen and sets border_colour where
/// the layout has one (a 48K snapshot's, noted in info). Fails with "Error leyendo del fichero
/// %s" when the file is too short.
screen::ScreenImage read_fixed_offset_screen(base::ByteSource& source,
                                             const FixedOffsetLayout& layout, std::string_view path,
                                             std::uint8_t& border_colour,
                                             screen::SourceInfo* info = nullptr);

}  // namespace mirva::containers
