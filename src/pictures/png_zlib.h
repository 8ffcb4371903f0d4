// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirva::pictures {

/// Appends the zlib stream of raw, compressed by libdeflate at level (0 to 12), to file. The
/// compressor of a level is made on its first use and kept for the life of the thread: its
/// tables are large (some 670 KB at level 6), and mapping them afresh for every file of a run
/// over many sources cost a good part of each file's time. What it writes does not depend on
/// what it compressed before.
void append_zlib(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> raw, int level);

}  // namespace mirva::pictures
