// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/fixed_offset.h"

#include "base/failure.h"

namespace mirva::containers {

// Reads the screen at screen_offset first, then seeks to the border byte, which in every layout
// shown lies before the screen, so the reader moves backwards. Without a border offset,
// border_colour keeps the value the caller passed in.
screen::ScreenImage read_fixed_offset_screen(base::Reader& in, const FixedOffsetLayout& layout,
                                             std::uint8_t& border_colour) {
    screen::ScreenImage screen{};
    in.seek(layout.screen_offset);
    in.read(screen);
    if (layout.border_offset) {
        in.seek(*layout.border_offset);
        border_colour = in.u8();
    }
    return screen;
}

screen::ScreenImage read_fixed_offset_screen(base::ByteSource& source,
                                             const FixedOffsetLayout& layout, std::string_view path,
                                             std::uint8_t& border_colour,
                                             screen::SourceInfo* info) {
    // A read past the end of the source fails through this reader with MSG_READ_SOURCE, naming
    // path.
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    screen::ScreenImage screen = read_fixed_offset_screen(in, layout, border_colour);
    // The files with a border are snapshots of a 48K Spectrum (SP, SIT, a 48K SNA).
    if (info != nullptr && layout.border_offset) {
        info->machine = "48K";
        info->border = border_colour;
    }
    return screen;
}

}  // namespace mirva::containers
