// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libdeflate.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace mirva::pictures {

inline constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P',  'N',  'G',
                                                           0x0D, 0x0A, 0x1A, 0x0A};

inline void append_u32(std::vector<std::uint8_t>& file, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void append_u16(std::vector<std::uint8_t>& file, std::uint16_t value) {
    file.push_back(static_cast<std::uint8_t>(value >> 8));
    file.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

/// Starts a chunk of the type; returns where its length goes, for finish_chunk.
inline std::size_t start_chunk(std::vector<std::uint8_t>& file, std::string_view type) {
    const std::size_t start = file.size();
    append_u32(file, 0);  // The length, set when the chunk is finished.
    file.insert(file.end(), type.begin(), type.end());
    return start;
}

/// Sets the length of the chunk started at start and appends the CRC of its type and data.
inline void finish_chunk(std::vector<std::uint8_t>& file, std::size_t start) {
    const std::size_t length = file.size() - start - 8;
    base::require(length <= std::numeric_limits<std::int32_t>::max());
    for (std::size_t k = 0; k < 4; ++k)
        file[start + k] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
    const auto typed = std::span(file).subspan(start + 4);
    append_u32(file, libdeflate_crc32(0, typed.data(), typed.size()));
}

}  // namespace mirva::pictures
