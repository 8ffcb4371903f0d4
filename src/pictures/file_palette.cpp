// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/file_palette.h"

#include <cassert>

namespace mirva::pictures {

// Each red, green, blue triple replaces one palette entry in order, so a 6-byte table sets entries
// 0 and 1 and the rest stay unchanged.
void load_file_colours(std::span<const std::uint8_t> table, screen::Palette& palette) {
    // Debug builds require whole triples and no more entries than the palette holds.
    assert(table.size() % 3 == 0 && table.size() / 3 <= palette.size());
    for (std::size_t entry = 0; entry < table.size() / 3; ++entry) {
        palette[entry] = {screen::narrow_component(table[3 * entry]),
                          screen::narrow_component(table[3 * entry + 1]),
                          screen::narrow_component(table[3 * entry + 2])};
    }
}

}  // namespace mirva::pictures
