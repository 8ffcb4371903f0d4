// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

#include "machine/z80.h"
#include "screen/screen_image.h"

namespace mirva::machine {

class TapeSignal;

inline constexpr std::size_t ROM_BYTES = 16384;
/// T-states from one frame interrupt to the next.
inline constexpr std::uint64_t FRAME_48K = 69888;
inline constexpr std::uint64_t FRAME_128K = 70908;

/// The ROMs a machine starts with: one for a 48K, the editor ROM and the 48 BASIC ROM for a
/// 128K.
struct Roms {
    std::vector<std::uint8_t> rom48;
    std::vector<std::uint8_t> rom128_editor;
    std::vector<std::uint8_t> rom128_basic;
};

/// A Spectrum 48K or 128K without memory contention: its ROM pages and RAM banks, the 0x7FFD
/// paging port of a 128K with its lock bit, the ULA's port (border out; keyboard and the EAR
/// input in), and the keyboard's eight half-rows.
class Spectrum final : public Z80Ports {
public:
    /// Takes the ROMs (16384 bytes each, which must outlive the machine) and powers on.
    Spectrum(const Roms& roms, bool is_128k);

    Z80 cpu{*this};
    bool is_128k() const { return is_128k_; }
    std::uint64_t frame_tstates() const { return is_128k_ ? FRAME_128K : FRAME_48K; }

    /// The tape on EAR, or none; tape_start is the T-state of the machine at which the deck's
    /// time begins.
    void connect_tape(TapeSignal* tape, std::uint64_t tape_start);
    std::uint64_t tape_time(std::uint64_t now) const { return now - tape_start_; }
    std::uint64_t tape_start() const { return tape_start_; }

    /// The keys held down: bit k of row r clear for key k of half-row r (the half-row that
    /// address line 8 + r selects).
    std::array<std::uint8_t, 8> keyboard_rows{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    std::uint8_t border_colour() const { return border_colour_; }
    /// When set, each write to the border is added here: the T-state and the colour.
    std::vector<std::pair<std::uint64_t, std::uint8_t>>* border_log = nullptr;
    /// The last value written to 0x7FFD (0 on a 48K).
    std::uint8_t paging() const { return paging_; }
    /// Whether the ROM seen at 0x0000 is the 48 BASIC ROM (the only ROM of a 48K).
    bool basic_rom_paged() const { return !is_128k_ || (paging_ & 0x10) != 0; }
    /// The screen on display: bank 5, or bank 7 when a 128K shows its second screen.
    screen::ScreenImage displayed_screen() const;
    /// The ROM at 0x0000 now.
    // cppcheck-suppress CastIntegerToAddressAtReturn
    const std::uint8_t* paged_rom() const { return cpu.read_pages[0]; }

    /// The T-state of the last read of the ULA's port, the reads since the last edge that a read
    /// saw, and the reads in all.
    std::uint64_t last_ula_read = 0;
    std::uint64_t reads_since_edge = 0;
    std::uint64_t ula_reads = 0;
    /// The level on EAR that the last read saw.
    bool last_level() const { return last_level_; }
    /// Instructions that read the ULA's port in loops not to be looked at again: a loop that
    /// reads the tape without an edge is stopped at its read (a breakpoint) unless its
    /// instruction is here.
    std::bitset<65536> loops_not_skipped;

    std::uint8_t in(std::uint16_t port, std::uint64_t now) override;
    void out(std::uint16_t port, std::uint8_t value, std::uint64_t now) override;

private:
    void page();

    const Roms& roms_;
    bool is_128k_;
    std::vector<std::uint8_t> ram_;      // 8 banks of 16 KB (3 used by a 48K).
    std::vector<std::uint8_t> scratch_;  // Where writes to a ROM go.
    TapeSignal* tape_ = nullptr;
    std::uint64_t tape_start_ = 0;
    std::uint8_t border_colour_ = 7;
    std::uint8_t paging_ = 0;
    bool last_level_ = false;
};

}  // namespace mirva::machine
