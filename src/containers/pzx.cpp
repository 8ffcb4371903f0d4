// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/pzx.h"

#include <array>
#include <optional>

#include "base/failure.h"
#include "base/reader.h"
#include "containers/tzx.h"

namespace mirva::containers {

namespace {

inline constexpr std::uint64_t TAPE_SCREEN_BYTES = 1 + screen::SCREEN_BYTES + 1;

// Every block: a four-letter tag and the 32-bit length of what follows.
using Tag = std::array<std::uint8_t, 4>;
inline constexpr Tag TAG_HEADER{'P', 'Z', 'X', 'T'};
inline constexpr Tag TAG_DATA{'D', 'A', 'T', 'A'};

// A DATA block starts with the bit count (bit 31 is the initial pulse level), the tail pulse,
// and the pulse counts of the 0 and 1 bits; then the 16-bit pulses of each, then the data.
inline constexpr std::uint32_t BIT_COUNT_MASK = 0x7FFF'FFFF;

}  // namespace

std::optional<screen::ScreenImage> find_pzx_screen(base::ByteSource& source, std::string_view path,
                                                   screen::SourceInfo* info) {
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    for (std::uint64_t blocks = 0; blocks == 0 || in.remaining() > 0; ++blocks) {
        in.check(blocks < MAX_TAPE_BLOCKS, "too many blocks");
        const auto tag = in.array<4>();
        base::Reader block = in.block(in.u32());
        if (blocks == 0) {
            // The tape starts with its header block: the major and minor version, then text.
            // Version 1 of any revision is read; a later revision only adds blocks.
            block.check(tag == TAG_HEADER, "no PZXT block first");
            block.check(block.remaining() >= 2 && block.u8() == 1, "a major version other than 1");
        } else if (tag == TAG_DATA) {
            const std::uint64_t bits = block.u32() & BIT_COUNT_MASK;
            block.skip(2);  // The tail pulse.
            const auto pulse_counts = block.array<2>();
            const std::uint64_t pulse_bytes =
                2 * (std::uint64_t{pulse_counts[0]} + pulse_counts[1]);
            const std::uint64_t data_bytes = (bits + 7) / 8;
            block.check(pulse_bytes + data_bytes <= block.remaining(),
                        "pulses and data longer than their block");
            if (data_bytes == TAPE_SCREEN_BYTES) {
                screen::ScreenImage screen{};
                block.skip(pulse_bytes);
                const std::uint8_t flag = block.u8();
                block.read(screen);
                if (info != nullptr) {
                    info->block_number = blocks + 1;
                    info->block_type = "DATA";
                    info->block_flag = flag;
                    info->block_length = data_bytes;
                }
                return screen;
            }
        }
        // Pulses, pauses, stops, browse points and unknown blocks are passed over.
        in.seek(block.end());
    }
    return std::nullopt;
}

screen::ScreenImage read_pzx_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info) {
    std::optional<screen::ScreenImage> screen = find_pzx_screen(source, path, info);
    if (!screen)
        base::error(base::MSG_PZX_WITHOUT_SCREEN);
    return *screen;
}

}  // namespace mirva::containers
