// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/rom_start.h"

namespace mirva::machine {

namespace {

constexpr std::uint16_t RAM_DONE = 0x11EF;
constexpr std::uint64_t RAM_BYTES = 0xC000;
// RAM-FILL: LD (HL),02 10; DEC HL 6; CP H 4; JR NZ 12, the last one not taken 7.
constexpr std::uint64_t FILL_TSTATES = 10 + 6 + 4 + 12;
constexpr std::uint64_t FILL_FETCHES = 4;
// RAM-READ: AND A 4; SBC HL,DE 15; ADD HL,DE 11; INC HL 6; JR NC 7; DEC (HL) 11; JR Z 7;
// DEC (HL) 11; JR Z 12. The last turn leaves at JR NC (12) when HL has come round to 0.
constexpr std::uint64_t READ_TSTATES = 4 + 15 + 11 + 6 + 7 + 11 + 7 + 11 + 12;
constexpr std::uint64_t READ_FETCHES = 10;  // SBC is prefixed: two fetches.
constexpr std::uint64_t LAST_READ_TSTATES = 4 + 15 + 11 + 6 + 12;
constexpr std::uint64_t LAST_READ_FETCHES = 6;

}  // namespace

bool rom_ram_check(Z80& cpu) {
    Z80Registers& r = cpu.registers;
    if (r.pc != RAM_FILL || r.hl != 0xFFFF || r.de != 0xFFFF || (r.af >> 8) != 0x3F)
        return false;
    for (std::uint32_t address = 0x4000; address <= 0xFFFF; ++address)
        cpu.write(static_cast<std::uint16_t>(address), 0);
    const std::uint64_t fetches = RAM_BYTES * (FILL_FETCHES + READ_FETCHES) + LAST_READ_FETCHES;
    r.r = static_cast<std::uint8_t>((r.r & 0x80) | ((r.r + fetches) & 0x7F));
    cpu.tstates += RAM_BYTES * (FILL_TSTATES + READ_TSTATES) - 5 + LAST_READ_TSTATES;
    // The last turn: SBC HL,DE gives 0 (Z, N), ADD HL,DE gives 0xFFFF without a carry (Z kept,
    // X and Y from 0xFF), INC HL comes round to 0, and JR NC leaves.
    r.af = 0x3F68;
    r.hl = 0x0000;
    r.wz = RAM_DONE;
    r.pc = RAM_DONE;
    return true;
}

}  // namespace mirva::machine
