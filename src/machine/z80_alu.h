// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Z80's memory access, stack and arithmetic, inline for the instruction files.

#include <array>
#include <cstdint>

#include "machine/z80.h"

namespace mirva::machine {

// F: S Z Y H X P/V N C. Y and X (bits 5 and 3) are undocumented copies of some result bit.
inline constexpr std::uint8_t FLAG_C = 0x01;
inline constexpr std::uint8_t FLAG_N = 0x02;
inline constexpr std::uint8_t FLAG_PV = 0x04;
inline constexpr std::uint8_t FLAG_X = 0x08;
inline constexpr std::uint8_t FLAG_H = 0x10;
inline constexpr std::uint8_t FLAG_Y = 0x20;
inline constexpr std::uint8_t FLAG_Z = 0x40;
inline constexpr std::uint8_t FLAG_S = 0x80;
inline constexpr std::uint8_t FLAGS_XY = FLAG_X | FLAG_Y;

/// S, Z, Y and X of a byte result, without (sz53) and with (sz53p) its parity in P/V.
struct Z80FlagTables {
    std::array<std::uint8_t, 256> sz53{};
    std::array<std::uint8_t, 256> sz53p{};
};

consteval Z80FlagTables make_z80_flag_tables() {
    Z80FlagTables tables;
    for (unsigned value = 0; value < 256; ++value) {
        auto flags = static_cast<std::uint8_t>(value & (FLAG_S | FLAGS_XY));
        if (value == 0)
            flags |= FLAG_Z;
        unsigned ones = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            ones += (value >> bit) & 1;
        tables.sz53[value] = flags;
        tables.sz53p[value] = static_cast<std::uint8_t>(flags | ((ones & 1) ? 0 : FLAG_PV));
    }
    return tables;
}

inline constexpr Z80FlagTables Z80_FLAGS = make_z80_flag_tables();

inline std::uint8_t high_byte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}
inline std::uint8_t low_byte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word);
}
inline void set_high_byte(std::uint16_t& word, std::uint8_t value) {
    word = static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
}
inline void set_low_byte(std::uint16_t& word, std::uint8_t value) {
    word = static_cast<std::uint16_t>((word & 0xFF00) | value);
}

// The pages are reached through data(), unchecked: the page number of a 16-bit address is
// always below 4 and its offset below PAGE_BYTES.
inline std::uint8_t Z80::peek(std::uint16_t address) const {
    return read_pages.data()[address >> 14][address & (PAGE_BYTES - 1)];
}
inline void Z80::poke(std::uint16_t address, std::uint8_t value) {
    write_pages.data()[address >> 14][address & (PAGE_BYTES - 1)] = value;
}

// R after cycles more M1 cycles: its low 7 bits count.
inline std::uint8_t count_r(std::uint8_t r, std::uint64_t cycles) {
    return static_cast<std::uint8_t>((r & 0x80) | ((r + cycles) & 0x7F));
}

// An M1 cycle: 4 T-states, and the low 7 bits of R count it.
inline std::uint8_t Z80::fetch_opcode() {
    std::uint8_t& r = registers.r;
    r = static_cast<std::uint8_t>((r & 0x80) | ((r + 1) & 0x7F));
    tstates += 4;
    return peek(registers.pc++);
}
inline std::uint8_t Z80::fetch_byte() {
    return peek(registers.pc++);
}
inline std::uint16_t Z80::fetch_word() {
    std::uint16_t word = read_word(registers.pc);
    registers.pc = static_cast<std::uint16_t>(registers.pc + 2);
    return word;
}
inline std::uint16_t Z80::read_word(std::uint16_t address) const {
    return static_cast<std::uint16_t>(peek(address) |
                                      (peek(static_cast<std::uint16_t>(address + 1)) << 8));
}
inline void Z80::write_word(std::uint16_t address, std::uint16_t value) {
    poke(address, low_byte(value));
    poke(static_cast<std::uint16_t>(address + 1), high_byte(value));
}
inline void Z80::push(std::uint16_t value) {
    registers.sp = static_cast<std::uint16_t>(registers.sp - 2);
    write_word(registers.sp, value);
}
inline std::uint16_t Z80::pop() {
    std::uint16_t value = read_word(registers.sp);
    registers.sp = static_cast<std::uint16_t>(registers.sp + 2);
    return value;
}

inline void Z80::set_flags(std::uint8_t flags) {
    set_low_byte(registers.af, flags);
    q_ = flags;
}
inline void Z80::set_a(std::uint8_t value) {
    set_high_byte(registers.af, value);
}

// OPERATION is bits 5-3 of the opcode: ADD, ADC, SUB, SBC, AND, XOR, OR, CP.
template <int OPERATION>
inline void Z80::alu(std::uint8_t value) {
    const unsigned a = high_byte(registers.af);
    const unsigned f = low_byte(registers.af);
    if constexpr (OPERATION <= 1) {
        const unsigned carry = OPERATION == 1 ? (f & FLAG_C) : 0;
        const unsigned result = a + value + carry;
        const auto byte = static_cast<std::uint8_t>(result);
        set_a(byte);
        set_flags(static_cast<std::uint8_t>(Z80_FLAGS.sz53[byte] | ((result >> 8) & FLAG_C) |
                                            ((a ^ value ^ result) & FLAG_H) |
                                            ((((a ^ ~value) & (a ^ result)) >> 5) & FLAG_PV)));
    } else if constexpr (OPERATION == 2 || OPERATION == 3 || OPERATION == 7) {
        const unsigned carry = OPERATION == 3 ? (f & FLAG_C) : 0;
        const unsigned result = a - value - carry;
        const auto byte = static_cast<std::uint8_t>(result);
        const unsigned common = ((result >> 8) & FLAG_C) | FLAG_N |
                                ((a ^ value ^ result) & FLAG_H) |
                                ((((a ^ value) & (a ^ result)) >> 5) & FLAG_PV);
        if constexpr (OPERATION == 7) {
            // CP copies Y and X from the operand, not from the difference.
            set_flags(static_cast<std::uint8_t>(
                common | (Z80_FLAGS.sz53[byte] & (FLAG_S | FLAG_Z)) | (value & FLAGS_XY)));
        } else {
            set_a(byte);
            set_flags(static_cast<std::uint8_t>(common | Z80_FLAGS.sz53[byte]));
        }
    } else if constexpr (OPERATION == 4) {
        const auto byte = static_cast<std::uint8_t>(a & value);
        set_a(byte);
        set_flags(static_cast<std::uint8_t>(Z80_FLAGS.sz53p[byte] | FLAG_H));
    } else {
        const auto byte = static_cast<std::uint8_t>(OPERATION == 5 ? (a ^ value) : (a | value));
        set_a(byte);
        set_flags(Z80_FLAGS.sz53p[byte]);
    }
}

inline std::uint8_t Z80::increment(std::uint8_t value) {
    const auto result = static_cast<std::uint8_t>(value + 1);
    set_flags(static_cast<std::uint8_t>((registers.af & FLAG_C) | Z80_FLAGS.sz53[result] |
                                        (result == 0x80 ? FLAG_PV : 0) |
                                        ((result & 0x0F) == 0 ? FLAG_H : 0)));
    return result;
}

inline std::uint8_t Z80::decrement(std::uint8_t value) {
    const auto result = static_cast<std::uint8_t>(value - 1);
    set_flags(static_cast<std::uint8_t>((registers.af & FLAG_C) | FLAG_N | Z80_FLAGS.sz53[result] |
                                        (result == 0x7F ? FLAG_PV : 0) |
                                        ((value & 0x0F) == 0 ? FLAG_H : 0)));
    return result;
}

// OPERATION is bits 5-3 of a CB opcode: RLC, RRC, RL, RR, SLA, SRA, SLL (shifts a 1 in), SRL.
template <int OPERATION>
inline std::uint8_t Z80::shift(std::uint8_t value) {
    const unsigned carry_in = registers.af & FLAG_C;
    unsigned result = 0;
    unsigned carry = 0;
    if constexpr (OPERATION == 0) {
        carry = value >> 7;
        result = (value << 1) | carry;
    } else if constexpr (OPERATION == 1) {
        carry = value & 1;
        result = (value >> 1) | (carry << 7);
    } else if constexpr (OPERATION == 2) {
        carry = value >> 7;
        result = (value << 1) | carry_in;
    } else if constexpr (OPERATION == 3) {
        carry = value & 1;
        result = (value >> 1) | (carry_in << 7);
    } else if constexpr (OPERATION == 4) {
        carry = value >> 7;
        result = value << 1;
    } else if constexpr (OPERATION == 5) {
        carry = value & 1;
        result = (value >> 1) | (value & 0x80);
    } else if constexpr (OPERATION == 6) {
        carry = value >> 7;
        result = (value << 1) | 1;
    } else {
        carry = value & 1;
        result = value >> 1;
    }
    const auto byte = static_cast<std::uint8_t>(result);
    set_flags(static_cast<std::uint8_t>(Z80_FLAGS.sz53p[byte] | carry));
    return byte;
}

// BIT: Z and P/V say the bit is clear, S is bit 7 when tested and set; Y and X come from
// xy_source (the register, MEMPTR's high byte for (HL), the address's high byte for (IX+d)).
inline void Z80::bit(int number, std::uint8_t value, std::uint8_t xy_source) {
    const unsigned tested = value & (1u << number);
    set_flags(static_cast<std::uint8_t>((registers.af & FLAG_C) | FLAG_H | (xy_source & FLAGS_XY) |
                                        (tested & FLAG_S) | (tested ? 0 : FLAG_Z | FLAG_PV)));
}

// ADD HL,rr: S, Z and P/V stay; H and C come from bits 11 and 15; Y and X from the high byte.
inline std::uint16_t Z80::add16(std::uint16_t left, std::uint16_t right) {
    const unsigned result = static_cast<unsigned>(left) + right;
    registers.wz = static_cast<std::uint16_t>(left + 1);
    set_flags(static_cast<std::uint8_t>(
        (registers.af & (FLAG_S | FLAG_Z | FLAG_PV)) | ((result >> 16) & FLAG_C) |
        (((left ^ right ^ result) >> 8) & FLAG_H) | ((result >> 8) & FLAGS_XY)));
    return static_cast<std::uint16_t>(result);
}

inline void Z80::adc_hl(std::uint16_t value) {
    const unsigned hl = registers.hl;
    const unsigned result = hl + value + (registers.af & FLAG_C);
    const auto word = static_cast<std::uint16_t>(result);
    registers.wz = static_cast<std::uint16_t>(hl + 1);
    registers.hl = word;
    set_flags(static_cast<std::uint8_t>(
        ((result >> 16) & FLAG_C) | ((((hl ^ ~value) & (hl ^ result)) >> 13) & FLAG_PV) |
        (((hl ^ value ^ result) >> 8) & FLAG_H) | ((result >> 8) & (FLAG_S | FLAGS_XY)) |
        (word == 0 ? FLAG_Z : 0)));
}

inline void Z80::sbc_hl(std::uint16_t value) {
    const unsigned hl = registers.hl;
    const unsigned result = hl - value - (registers.af & FLAG_C);
    const auto word = static_cast<std::uint16_t>(result);
    registers.wz = static_cast<std::uint16_t>(hl + 1);
    registers.hl = word;
    set_flags(static_cast<std::uint8_t>(
        ((result >> 16) & FLAG_C) | FLAG_N | ((((hl ^ value) & (hl ^ result)) >> 13) & FLAG_PV) |
        (((hl ^ value ^ result) >> 8) & FLAG_H) | ((result >> 8) & (FLAG_S | FLAGS_XY)) |
        (word == 0 ? FLAG_Z : 0)));
}

// DAA adds or subtracts 6 for each digit out of range (or whose carry is set), as N says.
inline void Z80::daa() {
    const std::uint8_t a = high_byte(registers.af);
    const std::uint8_t f = low_byte(registers.af);
    unsigned correction = 0;
    unsigned carry = f & FLAG_C;
    if ((f & FLAG_H) || (a & 0x0F) > 9)
        correction = 0x06;
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = FLAG_C;
    }
    unsigned half = 0;
    std::uint8_t result = 0;
    if (f & FLAG_N) {
        half = ((f & FLAG_H) && (a & 0x0F) < 6) ? FLAG_H : 0;
        result = static_cast<std::uint8_t>(a - correction);
    } else {
        half = (a & 0x0F) > 9 ? FLAG_H : 0;
        result = static_cast<std::uint8_t>(a + correction);
    }
    set_a(result);
    set_flags(static_cast<std::uint8_t>(Z80_FLAGS.sz53p[result] | carry | half | (f & FLAG_N)));
}

}  // namespace mirva::machine
