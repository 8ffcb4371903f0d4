// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/loop_reads.h"

#include <bit>
#include <cstddef>

namespace mirva::machine {

namespace {

// The byte of a 16-bit register's low and high halves, the register at offset.
constexpr std::size_t LOW = std::endian::native == std::endian::little ? 0 : 1;
constexpr std::size_t HIGH = 1 - LOW;
constexpr std::size_t F = offsetof(Z80Registers, af) + LOW;
constexpr std::size_t A = offsetof(Z80Registers, af) + HIGH;
constexpr std::size_t SP = offsetof(Z80Registers, sp);

// The byte of register code r in an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6 is memory).
constexpr std::size_t register_byte(int code) {
    switch (code) {
        case 0:
            return offsetof(Z80Registers, bc) + HIGH;
        case 1:
            return offsetof(Z80Registers, bc) + LOW;
        case 2:
            return offsetof(Z80Registers, de) + HIGH;
        case 3:
            return offsetof(Z80Registers, de) + LOW;
        case 4:
            return offsetof(Z80Registers, hl) + HIGH;
        case 5:
            return offsetof(Z80Registers, hl) + LOW;
        default:
            return A;
    }
}

struct Reads {
    RegisterBytes bytes{};
    Reads& operator+(std::size_t byte) {
        bytes[byte] = 0xFF;
        return *this;
    }
    Reads& reg(int code) { return *this + register_byte(code); }
};

std::optional<RegisterBytes> prefixed_reads(std::uint8_t prefix, std::uint8_t op) {
    Reads reads;
    const int source = op & 7;
    if (prefix == 0xCB && (op & 0xC0) == 0x40 && source != 6)
        return (reads.reg(source) + F).bytes;  // BIT n,r keeps the carry.
    if (prefix == 0xED && (op & 0xC7) == 0x40)
        return (reads.reg(0).reg(1) + F).bytes;  // IN r,(C) keeps the carry.
    return std::nullopt;
}

}  // namespace

std::optional<RegisterBytes> register_reads(const Z80& cpu, std::uint16_t address) {
    const std::uint8_t op = cpu.read(address);
    if (op == 0xCB || op == 0xED)
        return prefixed_reads(op, cpu.read(static_cast<std::uint16_t>(address + 1)));
    Reads reads;
    const int source = op & 7;
    const int target = (op >> 3) & 7;
    if (op < 0x40) {
        if (op == 0x00 || op == 0x18)
            return reads.bytes;  // NOP, JR.
        if (op == 0x10)
            return reads.reg(0).bytes;  // DJNZ.
        if ((op & 0xE7) == 0x20)
            return (reads + F).bytes;  // JR cc.
        if ((op & 0xE7) == 0x07)
            return (reads + A + F).bytes;  // RLCA, RRCA, RLA, RRA.
        if (target == 6)
            return std::nullopt;
        if (source == 4 || source == 5)
            return (reads.reg(target) + F).bytes;  // INC r, DEC r keep the carry.
        if (source == 6)
            return reads.bytes;  // LD r,n.
        return std::nullopt;
    }
    if (op < 0x80) {  // LD r,r' (0x76 is HALT).
        if (source == 6 || target == 6)
            return std::nullopt;
        return reads.reg(source).bytes;
    }
    if (op < 0xC0) {  // The arithmetic and logic with a register, ADC and SBC with the carry.
        if (source == 6)
            return std::nullopt;
        return (reads.reg(source) + A + F).bytes;
    }
    switch (source) {
        case 0:  // RET cc.
            return (reads + F + SP + (SP + 1)).bytes;
        case 2:  // JP cc,nn.
            return (reads + F).bytes;
        case 6:  // The arithmetic and logic with a number.
            return (reads + A + F).bytes;
        default:
            break;
    }
    if (op == 0xC3)
        return reads.bytes;  // JP nn.
    if (op == 0xDB)
        return (reads + A).bytes;  // IN A,(n): A is the port's high byte.
    return std::nullopt;
}

}  // namespace mirva::machine
