// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/z80.h"

#include <algorithm>

#include "machine/z80_alu.h"

namespace mirva::machine {

// A loop that only counts a register down to 0, DEC r; JR NZ back to it (16 T-states a turn) or
// DJNZ to itself (13), has just jumped back with the register above 0. The turns that would
// start before the run's limit, and that leave the register at 1 or more, are made at once: the
// last turn, the one that reaches 0 and sets the flags, still runs as an instruction. Nothing is
// skipped outside run() or over a breakpoint.
void Z80::skip_countdown() {
    Z80Registers& g = registers;
    const std::uint8_t opcode = peek(g.pc);
    const bool djnz = opcode == 0x10;
    // DEC r is 00 rrr 101, r not 110 (memory).
    if (run_limit_ <= tstates || (!djnz && ((opcode & 0xC7) != 0x05 || opcode == 0x35)))
        return;
    if (breakpoints[g.pc] || (!djnz && breakpoints[static_cast<std::uint16_t>(g.pc + 1)]))
        return;
    const int code = djnz ? 0 : (opcode >> 3) & 7;
    std::uint16_t* pair_of_code = &g.hl;
    if (code == 7)
        pair_of_code = &g.af;
    else if (code < 2)
        pair_of_code = &g.bc;
    else if (code < 4)
        pair_of_code = &g.de;
    std::uint16_t& pair = *pair_of_code;
    const bool high = code == 7 || code % 2 == 0;
    const std::uint8_t value = high ? high_byte(pair) : low_byte(pair);
    const std::uint64_t turn_tstates = djnz ? 13 : 16;
    const std::uint64_t fetches = djnz ? 1 : 2;
    const std::uint64_t turns =
        std::min<std::uint64_t>(value - 1u, (run_limit_ - tstates - 1) / turn_tstates);
    if (turns == 0)
        return;
    const auto left = static_cast<std::uint8_t>(value - turns);
    if (high)
        set_high_byte(pair, left);
    else
        set_low_byte(pair, left);
    tstates += turns * turn_tstates;
    g.r = count_r(g.r, turns * fetches);
}

// A loop that counts a register pair down to 0, DEC rr; LD A,r; OR r' (r and r' the pair's two
// halves); JR NZ back to it (26 T-states a turn), has just jumped back with the pair above 0.
// As in skip_countdown, the turns that would start before the run's limit and leave the pair at
// 1 or more are made at once, with A and F as the last of them leaves them.
void Z80::skip_pair_countdown() {
    Z80Registers& g = registers;
    if (run_limit_ <= tstates)
        return;
    const std::uint8_t opcode = peek(g.pc);
    if ((opcode & 0xCF) != 0x0B || opcode == 0x3B)
        return;                    // DEC BC, DE or HL.
    const int code = opcode >> 4;  // 0 BC, 1 DE, 2 HL.
    // LD A,high and OR low are 78+2c and B1+2c; LD A,low and OR high are 79+2c and B0+2c.
    const auto load = peek(static_cast<std::uint16_t>(g.pc + 1));
    const auto combine = peek(static_cast<std::uint16_t>(g.pc + 2));
    const int high = 0x78 + 2 * code;
    if (!((load == high && combine == 0xB1 + 2 * code) ||
          (load == high + 1 && combine == 0xB0 + 2 * code)))
        return;
    for (int offset = 0; offset < 4; ++offset) {
        if (breakpoints[static_cast<std::uint16_t>(g.pc + offset)])
            return;
    }
    std::uint16_t* pair_of_code = &g.hl;
    if (code == 0)
        pair_of_code = &g.bc;
    else if (code == 1)
        pair_of_code = &g.de;
    std::uint16_t& pair = *pair_of_code;
    if (pair == 0)
        return;
    constexpr std::uint64_t TURN_TSTATES = 6 + 4 + 4 + 12;
    constexpr std::uint64_t FETCHES = 4;
    const std::uint64_t turns =
        std::min<std::uint64_t>(pair - 1u, (run_limit_ - tstates - 1) / TURN_TSTATES);
    if (turns == 0)
        return;
    pair = static_cast<std::uint16_t>(pair - turns);
    const auto a = static_cast<std::uint8_t>(high_byte(pair) | low_byte(pair));
    g.af = static_cast<std::uint16_t>((a << 8) | Z80_FLAGS.sz53p[a]);
    tstates += turns * TURN_TSTATES;
    g.r = count_r(g.r, turns * FETCHES);
}

void Z80::accept_interrupt(std::uint16_t target, std::uint8_t cycles) {
    Z80Registers& g = registers;
    if (g.halted) {
        g.halted = false;
        ++g.pc;
    }
    g.r = count_r(g.r, 1);
    push(g.pc);
    g.pc = g.wz = target;
    tstates += cycles;
    q_ = 0;
}

bool Z80::interrupt(std::uint8_t bus) {
    Z80Registers& g = registers;
    if (!g.iff1 || after_ei_)
        return false;
    g.iff1 = g.iff2 = false;
    if (g.im == 2) {
        // The vector's address: I above the byte on the bus; the push comes first.
        const auto vector = static_cast<std::uint16_t>((g.i << 8) | bus);
        accept_interrupt(g.pc, 19);
        g.pc = g.wz = read_word(vector);
    } else {
        // IM 0 executes the byte on the bus, taken as an RST (the Spectrum's is 0xFF, RST 38).
        accept_interrupt(g.im == 0 ? (bus & 0x38) : 0x38, 13);
    }
    return true;
}

void Z80::nmi() {
    registers.iff1 = false;
    accept_interrupt(0x66, 11);
}

void Z80::reset() {
    registers = Z80Registers{};
    after_ei_ = false;
    q_ = last_q_ = 0;
    resume_at_ = -1;
}

}  // namespace mirva::machine
