// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/snapshot_128k.h"

#include <algorithm>

#include "support/test_card.h"

namespace mirva::testing {

namespace {

constexpr std::size_t BANK_BYTES = 16384;

}  // namespace

// Each bank other than 5 gets a random screen seeded with 100 + bank, for example 103 for bank 3,
// so no two banks start alike.
Banks128k make_banks(const screen::ScreenImage& bank_5_screen) {
    Banks128k banks;
    for (std::size_t bank = 0; bank < banks.size(); ++bank) {
        auto screen =
            bank == 5 ? bank_5_screen : make_random_screen(static_cast<std::uint32_t>(100 + bank));
        // The bank is sized to 16384 zero bytes before the screen is copied over its start.
        banks[bank].assign(BANK_BYTES, 0);
        std::copy(screen.begin(), screen.end(), banks[bank].begin());
        for (std::size_t i = screen.size(); i < BANK_BYTES; ++i) {
            // Every 11th byte is 0xED, and the others are bank * 31 + i / 64 truncated to a byte,
            // which gives runs of up to 64 equal bytes. For example, bank 1 at i = 6913 gives 31 +
            // 108 = 139.
            banks[bank][i] = i % 11 == 0 ? 0xED : static_cast<std::uint8_t>(bank * 31 + i / 64);
        }
    }
    return banks;
}

screen::ScreenImage bank_screen(const std::vector<std::uint8_t>& bank) {
    screen::ScreenImage screen{};
    // The bank must hold at least a screen's worth of bytes.
    std::copy_n(bank.begin(), screen.size(), screen.begin());
    return screen;
}

std::vector<std::uint8_t> make_sna_128(const Banks128k& banks, std::uint8_t border,
                                       std::uint8_t port_7ffd) {
    auto sna = make_sna(bank_screen(banks[5]), border);
    // Only the 27-byte header of the 48K snapshot is kept, with its border.
    sna.resize(27);
    sna[23] = 0;
    sna[24] = 0;  // SP back to 0: the program counter has its own field here.
    std::size_t paged = port_7ffd & 0x07;
    // A paged bank of 5 or 2 is written twice, once in its fixed place and once as the paged bank,
    // which is where the header's 147487 = 27 + 9 * 16384 + 4 comes from.
    for (std::size_t bank : {std::size_t{5}, std::size_t{2}, paged})
        sna.insert(sna.end(), banks[bank].begin(), banks[bank].end());
    // 0x02, 0x80 is the program counter 0x8002, low byte first; the last 0 is the TR-DOS flag.
    sna.insert(sna.end(), {0x02, 0x80, port_7ffd, 0});
    for (std::size_t bank = 0; bank < banks.size(); ++bank) {
        // With paged bank 3, banks 0, 1, 4, 6 and 7 follow, giving 27 + 8 * 16384 + 4 = 131103
        // bytes.
        if (bank != 5 && bank != 2 && bank != paged)
            sna.insert(sna.end(), banks[bank].begin(), banks[bank].end());
    }
    return sna;
}

}  // namespace mirva::testing
