#include "containers/tzx.h"

#include <algorithm>
#include <optional>

#include "base/buffered_reader.h"
#include "base/failure.h"
#include "containers/tzx_blocks.h"

namespace mirva::containers {

namespace {

// A flag byte, the 6912 screen bytes and a checksum byte, as a Spectrum saves a screen.
inline constexpr std::uint64_t TAPE_SCREEN_BYTES = 1 + screen::SCREEN_BYTES + 1;
static_assert(TAPE_SCREEN_BYTES == 6914);

inline constexpr std::uint8_t ID_STANDARD_SPEED = 0x10;
inline constexpr std::uint8_t ID_TURBO_SPEED = 0x11;
inline constexpr std::uint8_t ID_PURE_DATA = 0x14;
inline constexpr std::uint8_t ID_CUSTOM_INFO = 0x35;
static_assert(TZX_SCREEN_INFO_NAME.size() == 16);

std::uint64_t little_endian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

struct LoadingScreen {
    screen::ScreenImage screen{};
    std::uint8_t border_colour = 0;
};

// Reads the body of a Custom Info block named as a loading screen: a description length byte L,
// the description, the border byte and the screen. Returns nothing when the body is too short
// to hold them; the reader stands at the end of the block either way.
std::optional<LoadingScreen> read_loading_screen(base::BufferedReader& in, std::uint64_t length,
                                                 std::string_view path) {
    if (length < 1 + 1 + screen::SCREEN_BYTES) {
        if (!in.skip(length))
            base::fatal(base::MSG_READ_SOURCE, path);
        return std::nullopt;
    }
    std::array<std::uint8_t, 1> description_length{};
    if (!in.read(description_length))
        base::fatal(base::MSG_READ_SOURCE, path);
    const std::uint64_t needed = 1 + description_length[0] + 1 + screen::SCREEN_BYTES;
    if (length < needed) {
        if (!in.skip(length - 1))
            base::fatal(base::MSG_READ_SOURCE, path);
        return std::nullopt;
    }
    LoadingScreen found;
    std::array<std::uint8_t, 1> border{};
    if (!in.skip(description_length[0]) || !in.read(border) || !in.read(found.screen) ||
        !in.skip(length - needed))
        base::fatal(base::MSG_READ_SOURCE, path);
    found.border_colour = border[0];
    return found;
}

}  // namespace

screen::ScreenImage read_tzx_screen(base::ByteSource& source, std::string_view path,
                                    std::uint8_t& border_colour) {
    // The size bounds every block: a length that runs past the end is damage, found before any
    // of the block is read.
    std::optional<std::uint64_t> size = source.size();
    if (!size)
        base::fatal(base::MSG_READ_SOURCE, path);
    base::BufferedReader in(source, *size);

    // Version 1 of any revision: a later revision only adds blocks, which are skipped.
    std::array<std::uint8_t, TZX_SIGNATURE.size() + 2> header{};
    if (!in.read(header) ||
        !std::equal(TZX_SIGNATURE.begin(), TZX_SIGNATURE.end(), header.begin()) ||
        header[TZX_SIGNATURE.size()] != 1)
        base::fatal(base::MSG_READ_SOURCE, path);

    std::optional<LoadingScreen> loading_screen;
    for (std::uint64_t blocks = 0; in.remaining() > 0; ++blocks) {
        if (blocks == MAX_TAPE_BLOCKS)
            base::fatal(base::MSG_READ_SOURCE, path);
        std::array<std::uint8_t, 1> id{};
        std::array<std::uint8_t, MAX_FIXED_BYTES> fields{};
        if (!in.read(id))
            base::fatal(base::MSG_READ_SOURCE, path);
        const BlockShape& shape = SHAPE_OF_ID[id[0]];
        auto fixed = std::span(fields).first(shape.fixed);
        if (!in.read(fixed))
            base::fatal(base::MSG_READ_SOURCE, path);
        const std::uint64_t value = little_endian(fixed.subspan(shape.at, shape.width));
        // Below 4 GiB: a count of 2- or 3-byte units takes one or two bytes.
        const std::uint64_t length = value * shape.unit;
        if (length > in.remaining())
            base::fatal(base::MSG_READ_SOURCE, path);

        const bool data_block =
            id[0] == ID_STANDARD_SPEED || id[0] == ID_TURBO_SPEED || id[0] == ID_PURE_DATA;
        if (data_block && length == TAPE_SCREEN_BYTES) {
            screen::ScreenImage screen{};
            if (!in.skip(1) || !in.read(screen))  // The flag byte, then the screen.
                base::fatal(base::MSG_READ_SOURCE, path);
            return screen;
        }
        const bool screen_info =
            id[0] == ID_CUSTOM_INFO &&
            std::equal(TZX_SCREEN_INFO_NAME.begin(), TZX_SCREEN_INFO_NAME.end(), fixed.begin());
        if (screen_info && !loading_screen) {
            loading_screen = read_loading_screen(in, length, path);
        } else if (!in.skip(length)) {
            base::fatal(base::MSG_READ_SOURCE, path);
        }
    }
    if (!loading_screen)
        base::error(base::MSG_TZX_WITHOUT_SCREEN);
    border_colour = loading_screen->border_colour;
    return loading_screen->screen;
}

}  // namespace mirva::containers
