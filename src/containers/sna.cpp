// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/sna.h"

#include <array>
#include <tuple>

#include "base/failure.h"
#include "containers/fixed_offset.h"

namespace mirva::containers {

namespace {

inline constexpr std::uint64_t BANK_BYTES = 16384;
// The 48K part holds banks 5, 2 and the paged bank, from 0x4000 on, after the 27-byte header.
inline constexpr std::uint64_t MEMORY_48K_OFFSET = 27;
inline constexpr std::uint64_t PAGED_BANK_OFFSET = MEMORY_48K_OFFSET + 2 * BANK_BYTES;
// After it: the program counter (2 bytes), the last write to port 0x7FFD and the TR-DOS flag,
// then the other banks in ascending order.
inline constexpr std::uint64_t PORT_7FFD_OFFSET = MEMORY_48K_OFFSET + 3 * BANK_BYTES + 2;
inline constexpr std::uint64_t OTHER_BANKS_OFFSET = PORT_7FFD_OFFSET + 2;
static_assert(OTHER_BANKS_OFFSET + 5 * BANK_BYTES == SNA_128K_BYTES);
static_assert(OTHER_BANKS_OFFSET + 6 * BANK_BYTES == SNA_128K_LONG_BYTES);

// An Amstrad CPC snapshot starts with this; a Spectrum SNA starts with registers.
inline constexpr std::array<std::uint8_t, 8> CPC_SNAPSHOT_SIGNATURE{'M', 'V', ' ', '-',
                                                                    ' ', 'S', 'N', 'A'};

inline constexpr std::uint8_t PORT_PAGED_BANK = 0x07;     // Port 0x7FFD: bits 2..0, bank at 0xC000.
inline constexpr std::uint8_t PORT_SHADOW_SCREEN = 0x08;  // Bit 3: the ULA shows bank 7.
inline constexpr std::uint8_t SHADOW_SCREEN_BANK = 7;

}  // namespace

std::optional<std::uint64_t> sna_128k_screen_offset(std::uint64_t size, std::uint8_t port_7ffd) {
    if (size != SNA_128K_BYTES && size != SNA_128K_LONG_BYTES)
        return std::nullopt;
    if ((port_7ffd & PORT_SHADOW_SCREEN) == 0)
        return MEMORY_48K_OFFSET;  // Bank 5, the screen of a 48K SNA too.
    std::uint8_t paged = port_7ffd & PORT_PAGED_BANK;
    if (paged == SHADOW_SCREEN_BANK)
        return PAGED_BANK_OFFSET;
    // Bank 7 comes after every other bank that is neither 5, 2 nor the paged one. Should the size
    // not fit the paged bank, the offset may lie past the end, and the read then fails.
    std::uint64_t offset = OTHER_BANKS_OFFSET;
    for (std::uint8_t bank = 0; bank < SHADOW_SCREEN_BANK; ++bank) {
        if (bank != 5 && bank != 2 && bank != paged)
            offset += BANK_BYTES;
    }
    return offset;
}

screen::ScreenImage read_sna_screen(base::ByteSource& source, std::string_view path,
                                    std::uint8_t& border_colour, screen::SourceInfo* info) {
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    if (in.remaining() >= CPC_SNAPSHOT_SIGNATURE.size()) {
        const auto start = in.array<std::tuple_size_v<decltype(CPC_SNAPSHOT_SIGNATURE)>>();
        if (start == CPC_SNAPSHOT_SIGNATURE)
            base::fatal(base::MSG_NOT_SPECTRUM, path);
    }
    FixedOffsetLayout layout = SNA_LAYOUT;
    std::string_view machine = "48K";
    int bank = -1;
    // A file of any other size, or of unknown size, is a 48K SNA.
    if (in.end() == SNA_128K_BYTES || in.end() == SNA_128K_LONG_BYTES) {
        in.seek(PORT_7FFD_OFFSET);
        const std::uint8_t port_7ffd = in.u8();
        layout.screen_offset = *sna_128k_screen_offset(in.end(), port_7ffd);
        machine = "128K";
        bank = (port_7ffd & PORT_SHADOW_SCREEN) != 0 ? SHADOW_SCREEN_BANK : 5;
    }
    screen::ScreenImage screen = read_fixed_offset_screen(in, layout, border_colour);
    if (info != nullptr) {
        info->machine = machine;
        info->bank = bank;
        info->border = border_colour;
    }
    return screen;
}

}  // namespace mirva::containers
