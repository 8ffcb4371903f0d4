// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

namespace mirva::base {

/// The memory a whole run may take to read a source of n bytes: 64 MB and 32 bytes for every
/// byte of the file, so that no small file can ask for much.
inline constexpr std::uint64_t RUN_MEMORY_BYTES = 64'000'000;
inline constexpr std::uint64_t RUN_MEMORY_PER_SOURCE_BYTE = 32;
/// What the program takes whatever it reads: its code and libraries, stacks and small buffers.
inline constexpr std::uint64_t PROGRAM_MEMORY_BYTES = 16'000'000;

/// Takes the size of a source file; returns the most bytes a reader may hold at once in the
/// buffers it sizes by the file's own fields (pictures, coefficients, the file itself).
constexpr std::uint64_t reader_budget(std::uint64_t source_bytes) {
    // Sizes past 2^48 bytes are beyond any budget that matters, and the product cannot wrap.
    constexpr std::uint64_t LARGEST_COUNTED = std::uint64_t{1} << 48;
    return RUN_MEMORY_BYTES - PROGRAM_MEMORY_BYTES +
           RUN_MEMORY_PER_SOURCE_BYTE * std::min(source_bytes, LARGEST_COUNTED);
}

}  // namespace mirva::base
