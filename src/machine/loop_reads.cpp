// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/loop_reads.h"

#include <bit>

namespace mirva::machine {

namespace {

// The byte of a 16-bit register's low and high halves, the register at offset.
constexpr std::size_t LOW = std::endian::native == std::endian::little ? 0 : 1;
constexpr std::size_t HIGH = 1 - LOW;
constexpr std::size_t F = offsetof(Z80Registers, af) + LOW;
constexpr std::size_t A = offsetof(Z80Registers, af) + HIGH;
constexpr std::size_t SP = offsetof(Z80Registers, sp);
constexpr std::size_t WZ = offsetof(Z80Registers, wz);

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

class Effects {
public:
    Effects& read(std::size_t byte) {
        effects_.reads[byte] = 0xFF;
        return *this;
    }
    Effects& write(std::size_t byte) {
        effects_.writes[byte] = 0xFF;
        return *this;
    }
    Effects& read_register(int code) { return read(register_byte(code)); }
    Effects& write_register(int code) { return write(register_byte(code)); }
    Effects& counts(std::size_t byte) {
        effects_.counts = byte;
        return *this;
    }
    std::optional<RegisterEffects> done() const { return effects_; }

private:
    RegisterEffects effects_;
};

// ADD, ADC, SUB, SBC, AND, XOR, OR or CP (operation) on A: ADC and SBC read the carry, CP keeps
// A.
std::optional<RegisterEffects> arithmetic(Effects& effects, int operation) {
    effects.read(A).write(F);
    if (operation == 1 || operation == 3)
        effects.read(F);
    return operation == 7 ? effects.done() : effects.write(A).done();
}

std::optional<RegisterEffects> prefixed_effects(std::uint8_t prefix, std::uint8_t op) {
    Effects effects;
    const int code = op & 7;
    const int target = (op >> 3) & 7;
    if (prefix == 0xCB && (op & 0xC0) == 0x40 && code != 6)
        return effects.read_register(code).read(F).write(F).done();  // BIT n,r keeps the carry.
    if (prefix == 0xED && (op & 0xC7) == 0x40) {  // IN r,(C) keeps the carry; IN F,(C) no r.
        effects.read_register(0).read_register(1).read(F).write(F).write(WZ).write(WZ + 1);
        return target == 6 ? effects.done() : effects.write_register(target).done();
    }
    return std::nullopt;
}

}  // namespace

std::optional<RegisterEffects> register_effects(const Z80& cpu, std::uint16_t address) {
    const std::uint8_t op = cpu.read(address);
    if (op == 0xCB || op == 0xED)
        return prefixed_effects(op, cpu.read(static_cast<std::uint16_t>(address + 1)));
    Effects effects;
    const int source = op & 7;
    const int target = (op >> 3) & 7;
    if (op < 0x40) {
        if (op == 0x00 || op == 0x18)
            return effects.done();  // NOP, JR.
        if (op == 0x10)             // DJNZ.
            return effects.read_register(0).write_register(0).counts(register_byte(0)).done();
        if ((op & 0xE7) == 0x20)
            return effects.read(F).done();  // JR cc.
        if ((op & 0xE7) == 0x07)
            return effects.read(A).read(F).write(A).write(F).done();  // RLCA, RRCA, RLA, RRA.
        if (target == 6)
            return std::nullopt;
        if (source == 4 || source == 5) {  // INC r, DEC r keep the carry.
            effects.read_register(target).read(F).write_register(target).write(F);
            return effects.counts(register_byte(target)).done();
        }
        if (source == 6)
            return effects.write_register(target).done();  // LD r,n.
        return std::nullopt;
    }
    if (op < 0x80) {  // LD r,r' (0x76 is HALT).
        if (source == 6 || target == 6)
            return std::nullopt;
        return effects.read_register(source).write_register(target).done();
    }
    if (op < 0xC0) {  // The arithmetic and logic with a register.
        if (source == 6)
            return std::nullopt;
        return arithmetic(effects.read_register(source), target);
    }
    switch (source) {
        case 0:  // RET cc.
            return effects.read(F).read(SP).read(SP + 1).done();
        case 2:  // JP cc,nn.
            return effects.read(F).done();
        case 6:  // The arithmetic and logic with a number.
            return arithmetic(effects, target);
        default:
            break;
    }
    if (op == 0xC3)
        return effects.done();  // JP nn.
    if (op == 0xDB)             // IN A,(n): A is the port's high byte; MEMPTR the port plus one.
        return effects.read(A).write(A).write(WZ).write(WZ + 1).done();
    return std::nullopt;
}

LoopReads loop_reads(const Z80& cpu, std::span<const std::uint16_t> pcs, std::size_t point,
                     const RegisterBytes& counters) {
    LoopReads loop;
    // From the point round to it, the bytes whose values come from the counters.
    RegisterBytes derived{};
    bool exact = true;
    for (std::size_t turn = 0; turn < pcs.size(); ++turn) {
        const std::optional<RegisterEffects> known =
            register_effects(cpu, pcs[(point + turn) % pcs.size()]);
        if (!known)
            return loop;
        const RegisterEffects& effect = *known;
        bool from_counters = false;
        for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte) {
            loop.reads[byte] |= effect.reads[byte];
            from_counters =
                from_counters || (effect.reads[byte] & (derived[byte] | counters[byte]));
        }
        const bool steps_a_counter = effect.counts && counters[*effect.counts];
        for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte) {
            if (!effect.writes[byte] || (steps_a_counter && byte == *effect.counts))
                continue;
            exact = exact && !counters[byte];  // A counter written but by its own step.
            derived[byte] = from_counters ? 0xFF : 0;
        }
    }
    for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte) {
        exact = exact && !derived[byte];
        loop.reads[byte] &= static_cast<std::uint8_t>(~counters[byte]);
    }
    loop.reads[offsetof(Z80Registers, r)] = 0;
    loop.known = true;
    loop.exact = exact;
    return loop;
}

}  // namespace mirva::machine
