// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/spectrum.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "machine/tape_signal.h"

namespace mirva::machine {

namespace {

constexpr std::size_t BANK_COUNT = 8;
constexpr std::uint8_t PAGING_LOCK = 0x20;    // 0x7FFD: -- L R S BBB, L locks the paging.
constexpr std::uint8_t PAGING_ROM = 0x10;     // R: the 48 BASIC ROM at 0x0000.
constexpr std::uint8_t PAGING_SCREEN = 0x08;  // S: bank 7 on display instead of bank 5.
constexpr std::uint8_t PAGING_BANK = 0x07;    // BBB: the bank at 0xC000.
constexpr std::uint8_t EAR_BIT = 0x40;        // ULA port in: 1 E 1 KKKKK, E the EAR input.
// Reads of the tape without an edge after which the loop that reads it is looked at.
constexpr std::uint64_t READS_BEFORE_LOOK = 4;

}  // namespace

Spectrum::Spectrum(const Roms& roms, bool is_128k)
    : roms_(roms), is_128k_(is_128k), ram_(BANK_COUNT * Z80::PAGE_BYTES), scratch_(ROM_BYTES) {
    assert(is_128k ? roms.rom128_editor.size() == ROM_BYTES && roms.rom128_basic.size() == ROM_BYTES
                   : roms.rom48.size() == ROM_BYTES);
    page();
    cpu.reset();
}

void Spectrum::connect_tape(TapeSignal* tape, std::uint64_t tape_start) {
    tape_ = tape;
    tape_start_ = tape_start;
}

// The banks at 0x4000 and 0x8000 are always 5 and 2; 0xC000 holds the bank that 0x7FFD chose
// (bank 0 on a 48K).
void Spectrum::page() {
    const std::uint8_t* rom = roms_.rom48.data();
    if (is_128k_)
        rom = (paging_ & PAGING_ROM) ? roms_.rom128_basic.data() : roms_.rom128_editor.data();
    auto bank = [&](std::size_t number) { return ram_.data() + number * Z80::PAGE_BYTES; };
    // The core only reads through a ROM page; its writes go to the scratch page.
    cpu.read_pages[0] = const_cast<std::uint8_t*>(rom);
    cpu.write_pages[0] = scratch_.data();
    const std::array<std::size_t, 3> banks{5, 2, static_cast<std::size_t>(paging_ & PAGING_BANK)};
    for (std::size_t page = 1; page < 4; ++page)
        cpu.read_pages[page] = cpu.write_pages[page] = bank(banks[page - 1]);
}

screen::ScreenImage Spectrum::displayed_screen() const {
    const std::size_t bank = (is_128k_ && (paging_ & PAGING_SCREEN)) ? 7 : 5;
    screen::ScreenImage screen{};
    const auto start = ram_.begin() + static_cast<std::ptrdiff_t>(bank * Z80::PAGE_BYTES);
    std::copy(start, start + static_cast<std::ptrdiff_t>(screen.size()), screen.begin());
    return screen;
}

std::uint8_t Spectrum::in(std::uint16_t port, std::uint64_t now) {
    if (port & 1)
        return 0xFF;  // Nothing else answers: the bus floats high.
    // Each address line A8..A15 held low selects a half-row; its keys pull bits low.
    std::uint8_t value = 0xBF;
    std::uint64_t keys_up = 0;
    std::memcpy(&keys_up, keyboard_rows.data(), sizeof keys_up);
    for (std::size_t row = 0; row < 8 && keys_up != ~std::uint64_t{0}; ++row) {
        if (!(port & (0x100u << row)))
            value &= static_cast<std::uint8_t>(keyboard_rows[row] | 0xE0);
    }
    bool level = false;
    if (tape_ != nullptr && now >= tape_start_)
        level = tape_->level(now - tape_start_);
    if (level)
        value |= EAR_BIT;
    if (level != last_level_) {
        last_level_ = level;
        reads_since_edge = 0;
    }
    ++ula_reads;
    last_ula_read = now;
    // A loop that has read the tape a few times without an edge is stopped at its read, the
    // instruction (IN A,(n) or IN r,(C), two bytes) whose end the program counter has reached.
    if (++reads_since_edge == READS_BEFORE_LOOK && tape_ != nullptr) {
        const auto address = static_cast<std::uint16_t>(cpu.registers.pc - 2);
        if (!loops_not_skipped[address])
            cpu.breakpoints.set(address);
    }
    return value;
}

void Spectrum::out(std::uint16_t port, std::uint8_t value, std::uint64_t now) {
    if (!(port & 1)) {
        border_colour_ = value & 0x07;  // ULA port out: --- S M BBB, B the border.
        if (border_log != nullptr)
            border_log->emplace_back(now, border_colour_);
    }
    if (is_128k_ && !(port & 0x8002) && !(paging_ & PAGING_LOCK)) {
        paging_ = value;
        page();
    }
}

}  // namespace mirva::machine
