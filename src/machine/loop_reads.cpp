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

constexpr std::uint32_t slot(std::size_t byte) {
    return std::uint32_t{1} << byte;
}
constexpr std::uint32_t CARRY = std::uint32_t{1} << CARRY_SLOT;
constexpr std::uint32_t FLAGS = slot(F);  // The flags but the carry.
constexpr std::uint32_t MEMPTR = slot(WZ) | slot(WZ + 1);
constexpr std::uint32_t register_slot(int code) {
    return slot(register_byte(code));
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
    Effects& flow(std::uint32_t outputs, std::uint32_t inputs) {
        effects_.flows[effects_.flow_count++] = {outputs, inputs};
        return *this;
    }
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
std::optional<RegisterEffects> arithmetic(Effects& effects, std::uint32_t operand, int operation) {
    effects.read(A).write(F);
    std::uint32_t inputs = slot(A) | operand;
    if (operation == 1 || operation == 3) {
        effects.read(F);
        inputs |= CARRY;
    }
    if (operation == 7)
        return effects.flow(FLAGS | CARRY, inputs).done();
    return effects.write(A).flow(slot(A) | FLAGS | CARRY, inputs).done();
}

std::optional<RegisterEffects> prefixed_effects(std::uint8_t prefix, std::uint8_t op) {
    Effects effects;
    const int code = op & 7;
    const int target = (op >> 3) & 7;
    if (prefix == 0xCB && (op & 0xC0) == 0x40 && code != 6) {  // BIT n,r keeps the carry.
        effects.read_register(code).read(F).write(F);
        return effects.flow(FLAGS, register_slot(code)).done();
    }
    if (prefix == 0xED && (op & 0xC7) == 0x40) {  // IN r,(C) keeps the carry; IN F,(C) no r.
        effects.read_register(0).read_register(1).read(F).write(F).write(WZ).write(WZ + 1);
        const std::uint32_t port = register_slot(0) | register_slot(1);
        if (target == 6)
            return effects.flow(FLAGS | MEMPTR, port).done();
        effects.write_register(target);
        return effects.flow(register_slot(target) | FLAGS | MEMPTR, port).done();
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
        if (op == 0x10) {           // DJNZ.
            effects.read_register(0).write_register(0).flow(register_slot(0), register_slot(0));
            return effects.counts(register_byte(0)).done();
        }
        if ((op & 0xE7) == 0x20)
            return effects.read(F).done();  // JR cc.
        if ((op & 0xE7) == 0x07) {          // RLCA, RRCA, RLA, RRA: S, Z and P/V kept.
            effects.read(A).read(F).write(A).write(F).flow(FLAGS, FLAGS | slot(A));
            if (op <= 0x0F)
                return effects.flow(slot(A) | CARRY, slot(A)).done();
            return effects.flow(slot(A), slot(A) | CARRY).flow(CARRY, slot(A)).done();
        }
        if (target == 6)
            return std::nullopt;
        if (source == 4 || source == 5) {  // INC r, DEC r keep the carry.
            effects.read_register(target).read(F).write_register(target).write(F);
            effects.flow(register_slot(target) | FLAGS, register_slot(target));
            return effects.counts(register_byte(target)).done();
        }
        if (source == 6)  // LD r,n.
            return effects.write_register(target).flow(register_slot(target), 0).done();
        return std::nullopt;
    }
    if (op < 0x80) {  // LD r,r' (0x76 is HALT).
        if (source == 6 || target == 6)
            return std::nullopt;
        effects.read_register(source).write_register(target);
        return effects.flow(register_slot(target), register_slot(source)).done();
    }
    if (op < 0xC0) {  // The arithmetic and logic with a register.
        if (source == 6)
            return std::nullopt;
        return arithmetic(effects.read_register(source), register_slot(source), target);
    }
    switch (source) {
        case 0:  // RET cc.
            return effects.read(F).read(SP).read(SP + 1).done();
        case 2:  // JP cc,nn.
            return effects.read(F).done();
        case 6:  // The arithmetic and logic with a number.
            return arithmetic(effects, 0, target);
        default:
            break;
    }
    if (op == 0xC3)
        return effects.done();  // JP nn.
    if (op == 0xDB) {           // IN A,(n): A is the port's high byte; MEMPTR the port plus one.
        effects.read(A).write(A).write(WZ).write(WZ + 1);
        return effects.flow(slot(A) | MEMPTR, slot(A)).done();
    }
    return std::nullopt;
}

LoopReads loop_reads(const Z80& cpu, std::span<const std::uint16_t> pcs, std::size_t point,
                     const RegisterBytes& counters) {
    LoopReads loop;
    std::uint32_t counter_slots = 0;
    for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte)
        counter_slots |= counters[byte] ? slot(byte) : 0;
    // From the point round to it, the slots whose values come from the counters.
    std::uint32_t derived = 0;
    bool exact = true;
    for (std::size_t turn = 0; turn < pcs.size(); ++turn) {
        const std::optional<RegisterEffects> known =
            register_effects(cpu, pcs[(point + turn) % pcs.size()]);
        if (!known)
            return loop;
        const RegisterEffects& effect = *known;
        for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte)
            loop.reads[byte] |= effect.reads[byte];
        // A counter's own step leaves it a counter; a counter written otherwise is not one.
        std::uint32_t own_step = 0;
        if (effect.counts && counters[*effect.counts])
            own_step = slot(*effect.counts);
        std::uint32_t from_counters = 0;
        std::uint32_t written = 0;
        for (std::size_t flow = 0; flow < effect.flow_count; ++flow) {
            const auto [outputs, inputs] = effect.flows[flow];
            written |= outputs & ~own_step;
            if (inputs & (derived | counter_slots))
                from_counters |= outputs & ~own_step;
        }
        exact = exact && !(written & counter_slots);
        derived = (derived & ~written) | from_counters;
    }
    for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte)
        loop.reads[byte] &= static_cast<std::uint8_t>(~counters[byte]);
    loop.reads[offsetof(Z80Registers, r)] = 0;
    loop.known = true;
    loop.exact = exact && derived == 0;
    return loop;
}

}  // namespace mirva::machine
