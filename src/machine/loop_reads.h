// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "machine/edge_wait.h"

namespace mirva::machine {

/// The bytes of the registers (as RegisterBytes orders them, 0xFF for each) that an instruction
/// may read and may write, and the byte that it only counts up or down by one (INC r, DEC r,
/// DJNZ), if any. Jumps and returns are taken as writing nothing (MEMPTR is then kept by what
/// wrote it before) and a RET as reading SP whether or not it returns.
struct RegisterEffects {
    RegisterBytes reads{};
    RegisterBytes writes{};
    std::optional<std::size_t> counts;
    /// Where each value written comes from, by slots: bit b for byte b (for F, its flags but
    /// the carry), bit CARRY_SLOT for the carry; each flow's outputs come from its inputs.
    struct Flow {
        std::uint32_t outputs = 0;
        std::uint32_t inputs = 0;
    };
    std::array<Flow, 3> flows{};
    std::size_t flow_count = 0;
};
inline constexpr int CARRY_SLOT = REGISTER_BYTES;

/// The effects of the instruction at address when it is one of the register-only instructions
/// known here: NOP, INC and DEC of a register, LD of a register from a register or a number,
/// the arithmetic and logic on A with a register or a number, the rotations of A, JR, DJNZ, JP
/// and RET, IN A,(n), IN r,(C) and BIT n,r; nothing for any other (one that reads memory besides
/// its own code, or I, R, an index register or the alternate registers).
std::optional<RegisterEffects> register_effects(const Z80& cpu, std::uint16_t address);

/// What the instructions of a loop (at pcs, in the order run) read, and whether a turn leaves
/// anything at its point (the index in pcs from which turns count) that comes from the bytes
/// marked in counters (0xFF each) other than their own steps (INC, DEC, DJNZ).
struct LoopReads {
    bool known = false;     // Every instruction's effects are known; otherwise nothing below is.
    RegisterBytes reads{};  // The bytes read, the counters and R aside.
    bool exact = false;     // Nothing at the point comes from the counters.
};
LoopReads loop_reads(const Z80& cpu, std::span<const std::uint16_t> pcs, std::size_t point,
                     const RegisterBytes& counters);

}  // namespace mirva::machine
