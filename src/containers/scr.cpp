// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/scr.h"

#include <algorithm>
#include <array>

#include "base/failure.h"
#include "base/reader.h"

namespace mirva::containers {

namespace {

// A file saved by +3DOS starts with a 128-byte header: "PLUS3DOS", 0x1A, then the file's
// details, which are not needed.
inline constexpr std::array<std::uint8_t, 9> PLUS3DOS_SIGNATURE{'P', 'L', 'U', 'S', '3',
                                                                'D', 'O', 'S', 0x1A};
inline constexpr std::size_t PLUS3DOS_HEADER_BYTES = 128;

// An Amstrad CPC file saved by AMSDOS starts with a 128-byte header whose bytes 67 and 68 hold
// the sum of bytes 0 to 66, little-endian. A Spectrum screen whose first 67 bytes sum to a
// nonzero number stored in its next two is taken for one: its top pixel rows would have to
// hold that sum by chance. Blank rows sum to 0 and are never taken.
inline constexpr std::size_t AMSDOS_SUMMED_BYTES = 67;

bool amsdos_header(std::span<const std::uint8_t, AMSDOS_SUMMED_BYTES + 2> start) {
    unsigned sum = 0;
    for (std::size_t at = 0; at < AMSDOS_SUMMED_BYTES; ++at)
        sum += start[at];
    return sum != 0 && sum == base::little_endian_16(start, AMSDOS_SUMMED_BYTES);
}

}  // namespace

screen::ScreenImage read_scr_screen(base::ByteSource& source, std::string_view path,
                                    std::uint8_t& /*border_colour*/, screen::SourceInfo* /*info*/) {
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    std::array<std::uint8_t, AMSDOS_SUMMED_BYTES + 2> start{};
    const bool whole_start = in.remaining() >= start.size();
    if (whole_start)
        in.read(start);
    const bool plus3dos = whole_start && std::equal(PLUS3DOS_SIGNATURE.begin(),
                                                    PLUS3DOS_SIGNATURE.end(), start.begin());
    if (whole_start && !plus3dos && amsdos_header(start))
        base::fatal(base::MSG_NOT_SPECTRUM, path);
    const std::uint64_t offset = plus3dos ? PLUS3DOS_HEADER_BYTES : 0;
    in.seek(offset);

    // Exactly the bitmap, after the header if there is one: the attributes are those the
    // Spectrum starts with. Any other length holds the whole screen at its start, and what
    // follows it is not looked at.
    screen::ScreenImage screen{};
    if (in.remaining() == screen::BITMAP_BYTES) {
        in.read(std::span(screen).first(screen::BITMAP_BYTES));
        std::fill(screen.begin() + screen::BITMAP_BYTES, screen.end(), SCR_BITMAP_ATTRIBUTE);
        return screen;
    }
    in.read(screen);
    return screen;
}

std::vector<std::uint8_t> write_scr_screen(const screen::ScreenImage& screen,
                                           std::uint8_t /*border_colour*/,
                                           const screen::Options& /*options*/) {
    return {screen.begin(), screen.end()};
}

}  // namespace mirva::containers
