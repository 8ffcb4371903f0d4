// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/z80.h"

#include "machine/z80_alu.h"

namespace mirva::machine {

namespace {

std::uint8_t count_r(std::uint8_t r, std::uint64_t cycles) {
    return static_cast<std::uint8_t>((r & 0x80) | ((r + cycles) & 0x7F));
}

}  // namespace

inline void Z80::execute_one() {
    after_ei_ = false;
    last_q_ = q_;
    q_ = 0;
    execute_base<0>(fetch_opcode());
}

Z80::Stop Z80::run(std::uint64_t limit) {
    const std::int32_t resume_at = resume_at_;
    resume_at_ = -1;
    bool first = true;
    while (tstates < limit) {
        if (registers.halted) {
            // A halted core executes NOPs at the HALT: 4 T-states and one count of R each.
            const std::uint64_t cycles = (limit - tstates + 3) / 4;
            tstates += 4 * cycles;
            registers.r = count_r(registers.r, cycles);
            after_ei_ = false;
            q_ = 0;
            break;
        }
        const std::uint16_t pc = registers.pc;
        if (breakpoints[pc] && !(first && pc == resume_at)) {
            resume_at_ = pc;
            return Stop::Breakpoint;
        }
        first = false;
        execute_one();
    }
    return Stop::Limit;
}

void Z80::step() {
    if (registers.halted) {
        tstates += 4;
        registers.r = count_r(registers.r, 1);
        after_ei_ = false;
        q_ = 0;
        return;
    }
    execute_one();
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
