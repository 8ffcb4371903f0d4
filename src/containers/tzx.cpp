// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/tzx.h"

#include <algorithm>
#include <optional>

#include "base/failure.h"
#include "base/reader.h"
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
// to hold them.
std::optional<LoadingScreen> read_loading_screen(base::Reader body) {
    if (body.remaining() < 1 + 1 + screen::SCREEN_BYTES)
        return std::nullopt;
    const std::uint8_t description_length = body.u8();
    if (body.remaining() < std::uint64_t{description_length} + 1 + screen::SCREEN_BYTES)
        return std::nullopt;
    body.skip(description_length);
    LoadingScreen found;
    found.border_colour = body.u8();
    body.read(found.screen);
    return found;
}

}  // namespace

std::optional<screen::ScreenImage> find_tzx_screen(base::ByteSource& source, std::string_view path,
                                                   std::uint8_t& border_colour,
                                                   screen::SourceInfo* info) {
    // The size bounds every block: a length that runs past the end is damage, found before any
    // of the block is read.
    base::Reader in(source, base::MSG_READ_SOURCE, path);

    // Version 1 of any revision: a later revision only adds blocks, which are skipped.
    const auto header = in.array<TZX_SIGNATURE.size() + 2>();
    in.check(std::equal(TZX_SIGNATURE.begin(), TZX_SIGNATURE.end(), header.begin()),
             "no TZX signature");
    in.check(header[TZX_SIGNATURE.size()] == 1, "a major version other than 1");

    std::optional<LoadingScreen> loading_screen;
    std::uint64_t loading_screen_block = 0;
    for (std::uint64_t blocks = 0; in.remaining() > 0; ++blocks) {
        in.check(blocks < MAX_TAPE_BLOCKS, "too many blocks");
        const std::uint8_t id = in.u8();
        const BlockShape& shape = SHAPE_OF_ID[id];
        std::array<std::uint8_t, MAX_FIXED_BYTES> fields{};
        auto fixed = std::span(fields).first(shape.fixed);
        in.read(fixed);
        const std::uint64_t value = little_endian(fixed.subspan(shape.at, shape.width));
        // Below 4 GiB: a count of 2- or 3-byte units takes one or two bytes.
        base::Reader body = in.block(value * shape.unit);

        const bool data_block =
            id == ID_STANDARD_SPEED || id == ID_TURBO_SPEED || id == ID_PURE_DATA;
        if (data_block && body.remaining() == TAPE_SCREEN_BYTES) {
            screen::ScreenImage screen{};
            const std::uint8_t flag = body.u8();
            body.read(screen);
            if (info != nullptr) {
                info->block_number = blocks + 1;
                info->block_type = id == ID_STANDARD_SPEED ? "standard"
                                   : id == ID_TURBO_SPEED  ? "turbo"
                                                           : "pure data";
                info->block_flag = flag;
                info->block_length = TAPE_SCREEN_BYTES;
            }
            return screen;
        }
        const bool screen_info =
            id == ID_CUSTOM_INFO &&
            std::equal(TZX_SCREEN_INFO_NAME.begin(), TZX_SCREEN_INFO_NAME.end(), fixed.begin());
        if (screen_info && !loading_screen) {
            loading_screen = read_loading_screen(body);
            loading_screen_block = blocks + 1;
        }
        in.seek(body.end());
    }
    if (!loading_screen)
        return std::nullopt;
    border_colour = loading_screen->border_colour;
    if (info != nullptr) {
        info->block_number = loading_screen_block;
        info->block_type = "loading screen";
        info->block_length = screen::SCREEN_BYTES;
        info->border = border_colour;
    }
    return loading_screen->screen;
}

screen::ScreenImage read_tzx_screen(base::ByteSource& source, std::string_view path,
                                    std::uint8_t& border_colour, screen::SourceInfo* info) {
    std::optional<screen::ScreenImage> screen = find_tzx_screen(source, path, border_colour, info);
    if (!screen)
        base::error(base::MSG_TZX_WITHOUT_SCREEN);
    return *screen;
}

}  // namespace mirva::containers
