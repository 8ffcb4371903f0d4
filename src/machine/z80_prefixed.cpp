// SPDX-License-Identifier: GPL-3.0-or-later
// The CB, ED and DDCB/FDCB instructions. T-state counts: fetch_opcode() adds the 4 of each M1
// cycle (the prefix's was added before), every instruction the rest.
#include "machine/z80_alu.h"

namespace mirva::machine {

namespace {

// CODE is a register's number in an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A.
std::uint8_t get_register(const Z80Registers& g, int code) {
    switch (code) {
        case 0:
            return high_byte(g.bc);
        case 1:
            return low_byte(g.bc);
        case 2:
            return high_byte(g.de);
        case 3:
            return low_byte(g.de);
        case 4:
            return high_byte(g.hl);
        case 5:
            return low_byte(g.hl);
        default:
            return high_byte(g.af);
    }
}

void set_register(Z80Registers& g, int code, std::uint8_t value) {
    switch (code) {
        case 0:
            set_high_byte(g.bc, value);
            break;
        case 1:
            set_low_byte(g.bc, value);
            break;
        case 2:
            set_high_byte(g.de, value);
            break;
        case 3:
            set_low_byte(g.de, value);
            break;
        case 4:
            set_high_byte(g.hl, value);
            break;
        case 5:
            set_low_byte(g.hl, value);
            break;
        default:
            set_high_byte(g.af, value);
            break;
    }
}

// CODE is a register pair's number: 0 BC, 1 DE, 2 HL, 3 SP.
std::uint16_t& get_pair(Z80Registers& g, int code) {
    switch (code) {
        case 0:
            return g.bc;
        case 1:
            return g.de;
        case 2:
            return g.hl;
        default:
            return g.sp;
    }
}

// The interrupt mode that ED 46 + 8y sets.
constexpr std::uint8_t INTERRUPT_MODES[8] = {0, 0, 1, 2, 0, 0, 1, 2};

}  // namespace

// A CB operation other than BIT on value: a shift (bits 7-6 00), RES (10) or SET (11).
#define Z80_CB_RESULT(opcode, value)                                         \
    [&]() -> std::uint8_t {                                                  \
        const int number = ((opcode) >> 3) & 7;                              \
        switch ((opcode) >> 6) {                                             \
            case 0:                                                          \
                switch (number) {                                            \
                    case 0:                                                  \
                        return shift<0>(value);                              \
                    case 1:                                                  \
                        return shift<1>(value);                              \
                    case 2:                                                  \
                        return shift<2>(value);                              \
                    case 3:                                                  \
                        return shift<3>(value);                              \
                    case 4:                                                  \
                        return shift<4>(value);                              \
                    case 5:                                                  \
                        return shift<5>(value);                              \
                    case 6:                                                  \
                        return shift<6>(value);                              \
                    default:                                                 \
                        return shift<7>(value);                              \
                }                                                            \
            case 2:                                                          \
                return static_cast<std::uint8_t>((value) & ~(1u << number)); \
            default:                                                         \
                return static_cast<std::uint8_t>((value) | (1u << number));  \
        }                                                                    \
    }()

void Z80::execute_cb() {
    Z80Registers& g = registers;
    const std::uint8_t opcode = fetch_opcode();
    const int code = opcode & 7;
    const bool is_bit = (opcode >> 6) == 1;
    if (code == 6) {
        const std::uint8_t value = peek(g.hl);
        if (is_bit) {
            bit((opcode >> 3) & 7, value, high_byte(g.wz));
            tstates += 4;
        } else {
            poke(g.hl, Z80_CB_RESULT(opcode, value));
            tstates += 7;
        }
        return;
    }
    const std::uint8_t value = get_register(g, code);
    if (is_bit)
        bit((opcode >> 3) & 7, value, value);
    else
        set_register(g, code, Z80_CB_RESULT(opcode, value));
}

// DD CB d op: the displacement and the operation are read as data, not fetched as opcodes.
// Every form works on (IX+d); those naming a register other than (HL) also copy the result
// into it (the register itself, never an index half).
void Z80::execute_index_cb(std::uint16_t address) {
    Z80Registers& g = registers;
    g.wz = address;
    const std::uint8_t opcode = fetch_byte();
    const std::uint8_t value = peek(address);
    if ((opcode >> 6) == 1) {
        bit((opcode >> 3) & 7, value, high_byte(address));
        tstates += 12;
        return;
    }
    const std::uint8_t result = Z80_CB_RESULT(opcode, value);
    poke(address, result);
    if ((opcode & 7) != 6)
        set_register(g, opcode & 7, result);
    tstates += 15;
}

void Z80::execute_ed() {
    Z80Registers& g = registers;
    const std::uint8_t opcode = fetch_opcode();
    const int y = (opcode >> 3) & 7;
    if (opcode >= 0x40 && opcode < 0x80) {
        switch (opcode & 7) {
            case 0: {  // IN r,(C), and IN F,(C) (y 6) that sets the flags alone.
                const std::uint8_t value = ports_.in(g.bc, tstates);
                tstates += 4;
                g.wz = static_cast<std::uint16_t>(g.bc + 1);
                set_flags(static_cast<std::uint8_t>((g.af & FLAG_C) | Z80_FLAGS.sz53p[value]));
                if (y != 6)
                    set_register(g, y, value);
                return;
            }
            case 1:  // OUT (C),r, and OUT (C),0 (y 6).
                ports_.out(g.bc, y == 6 ? 0 : get_register(g, y), tstates);
                tstates += 4;
                g.wz = static_cast<std::uint16_t>(g.bc + 1);
                return;
            case 2:  // SBC HL,rr and ADC HL,rr.
                if (y & 1)
                    adc_hl(get_pair(g, y >> 1));
                else
                    sbc_hl(get_pair(g, y >> 1));
                tstates += 7;
                return;
            case 3: {  // LD (nn),rr and LD rr,(nn).
                const std::uint16_t address = fetch_word();
                if (y & 1)
                    get_pair(g, y >> 1) = read_word(address);
                else
                    write_word(address, get_pair(g, y >> 1));
                g.wz = static_cast<std::uint16_t>(address + 1);
                tstates += 12;
                return;
            }
            case 4: {  // NEG
                const std::uint8_t a = high_byte(g.af);
                set_a(0);
                alu<2>(a);
                return;
            }
            case 5:  // RETN and RETI: both copy IFF2 into IFF1.
                g.iff1 = g.iff2;
                g.pc = g.wz = pop();
                tstates += 6;
                return;
            case 6:
                g.im = INTERRUPT_MODES[y];
                return;
            default:
                break;
        }
        switch (y) {
            case 0:  // LD I,A
                g.i = high_byte(g.af);
                tstates += 1;
                return;
            case 1:  // LD R,A
                g.r = high_byte(g.af);
                tstates += 1;
                return;
            case 2:  // LD A,I
            case 3:  // LD A,R
            {
                const std::uint8_t value = y == 2 ? g.i : g.r;
                set_a(value);
                set_flags(static_cast<std::uint8_t>((g.af & FLAG_C) | Z80_FLAGS.sz53[value] |
                                                    (g.iff2 ? FLAG_PV : 0)));
                tstates += 1;
                return;
            }
            case 4:  // RRD
            case 5:  // RLD
            {
                const std::uint8_t value = peek(g.hl);
                const std::uint8_t a = high_byte(g.af);
                if (y == 4) {
                    poke(g.hl, static_cast<std::uint8_t>((a << 4) | (value >> 4)));
                    set_a(static_cast<std::uint8_t>((a & 0xF0) | (value & 0x0F)));
                } else {
                    poke(g.hl, static_cast<std::uint8_t>((value << 4) | (a & 0x0F)));
                    set_a(static_cast<std::uint8_t>((a & 0xF0) | (value >> 4)));
                }
                set_flags(
                    static_cast<std::uint8_t>((g.af & FLAG_C) | Z80_FLAGS.sz53p[high_byte(g.af)]));
                g.wz = static_cast<std::uint16_t>(g.hl + 1);
                tstates += 10;
                return;
            }
            default:  // ED 77 and ED 7F do nothing.
                return;
        }
    }
    if ((opcode & 0xE4) != 0xA0)
        return;  // The rest of the ED page does nothing in 8 T-states.
    // The block instructions: bit 3 counts down, bit 4 repeats while the count lasts.
    const auto step = static_cast<std::uint16_t>((opcode & 0x08) ? 0xFFFF : 1);
    const bool repeat = (opcode & 0x10) != 0;
    const std::uint8_t a = high_byte(g.af);
    const std::uint8_t f = low_byte(g.af);
    switch (opcode & 3) {
        case 0: {  // LDI: Y and X are bits 1 and 3 of the byte plus A.
            // Inside run(), LDIR and LDDR make their next turns here while a turn would start
            // before the run's limit, at no breakpoint, and the instruction is not written over.
            const auto at = static_cast<std::uint16_t>(g.pc - 2);
            for (;;) {
                const std::uint8_t value = peek(g.hl);
                const std::uint16_t written = g.de;
                poke(written, value);
                --g.bc;
                g.de = static_cast<std::uint16_t>(g.de + step);
                g.hl = static_cast<std::uint16_t>(g.hl + step);
                const auto sum = static_cast<std::uint8_t>(value + a);
                set_flags(static_cast<std::uint8_t>((f & (FLAG_S | FLAG_Z | FLAG_C)) |
                                                    (g.bc ? FLAG_PV : 0) | (sum & FLAG_X) |
                                                    ((sum << 4) & FLAG_Y)));
                tstates += 8;
                if (!repeat || g.bc == 0)
                    return;
                g.wz = static_cast<std::uint16_t>(at + 1);
                tstates += 5;
                if (tstates >= run_limit_ || breakpoints[at] ||
                    static_cast<std::uint16_t>(written - at) < 2) {
                    g.pc = at;
                    return;
                }
                // The next turn's two opcode fetches.
                tstates += 8;
                g.r = count_r(g.r, 2);
            }
        }
        case 1: {  // CPI: Y and X are bits 1 and 3 of A - (HL) - H.
            const std::uint8_t value = peek(g.hl);
            const auto difference = static_cast<std::uint8_t>(a - value);
            const unsigned half = (a ^ value ^ difference) & FLAG_H;
            --g.bc;
            g.hl = static_cast<std::uint16_t>(g.hl + step);
            const auto adjusted = static_cast<std::uint8_t>(difference - (half ? 1 : 0));
            set_flags(static_cast<std::uint8_t>((f & FLAG_C) | FLAG_N | (g.bc ? FLAG_PV : 0) |
                                                half | (difference == 0 ? FLAG_Z : 0) |
                                                (difference & FLAG_S) | (adjusted & FLAG_X) |
                                                ((adjusted << 4) & FLAG_Y)));
            tstates += 8;
            if (repeat && g.bc != 0 && difference != 0) {
                g.pc = static_cast<std::uint16_t>(g.pc - 2);
                g.wz = static_cast<std::uint16_t>(g.pc + 1);
                tstates += 5;
            } else {
                g.wz = static_cast<std::uint16_t>(g.wz + step);
            }
            return;
        }
        case 2: {  // INI: the I/O cycle starts after 9 T-states.
            tstates += 1;
            const std::uint8_t value = ports_.in(g.bc, tstates);
            tstates += 7;
            poke(g.hl, value);
            g.wz = static_cast<std::uint16_t>(g.bc + step);
            set_high_byte(g.bc, static_cast<std::uint8_t>(high_byte(g.bc) - 1));
            g.hl = static_cast<std::uint16_t>(g.hl + step);
            const unsigned sum = value + ((g.bc + step) & 0xFF);
            const std::uint8_t b = high_byte(g.bc);
            set_flags(static_cast<std::uint8_t>(
                ((value & 0x80) ? FLAG_N : 0) | (sum > 0xFF ? FLAG_H | FLAG_C : 0) |
                (Z80_FLAGS.sz53p[(sum & 7) ^ b] & FLAG_PV) | Z80_FLAGS.sz53[b]));
            break;
        }
        default: {  // OUTI: B counts down before it is put on the bus; the I/O cycle starts
                    // after 12 T-states.
            tstates += 4;
            const std::uint8_t value = peek(g.hl);
            set_high_byte(g.bc, static_cast<std::uint8_t>(high_byte(g.bc) - 1));
            g.wz = static_cast<std::uint16_t>(g.bc + step);
            ports_.out(g.bc, value, tstates);
            tstates += 4;
            g.hl = static_cast<std::uint16_t>(g.hl + step);
            const unsigned sum = value + low_byte(g.hl);
            const std::uint8_t b = high_byte(g.bc);
            set_flags(static_cast<std::uint8_t>(
                ((value & 0x80) ? FLAG_N : 0) | (sum > 0xFF ? FLAG_H | FLAG_C : 0) |
                (Z80_FLAGS.sz53p[(sum & 7) ^ b] & FLAG_PV) | Z80_FLAGS.sz53[b]));
            break;
        }
    }
    if (repeat && high_byte(g.bc) != 0) {
        g.pc = static_cast<std::uint16_t>(g.pc - 2);
        tstates += 5;
    }
}

}  // namespace mirva::machine
