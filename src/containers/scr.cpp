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

}  // namespace

screen::ScreenImage read_scr_screen(base::ByteSource& source, std::string_view path,
                                    std::uint8_t& /*border_colour*/) {
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    const bool plus3dos = in.remaining() >= PLUS3DOS_SIGNATURE.size() &&
                          in.array<PLUS3DOS_SIGNATURE.size()>() == PLUS3DOS_SIGNATURE;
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
                                           const screen::Options& /*options*/,
                                           screen::PictureSize /*size*/) {
    return {screen.begin(), screen.end()};
}

}  // namespace mirva::containers
