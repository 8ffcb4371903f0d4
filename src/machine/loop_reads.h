// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "machine/edge_wait.h"

namespace mirva::machine {

/// The bytes of the registers (as RegisterBytes orders them, 0xFF for each) that the instruction
/// at address may read, or nothing when it is not one of the register-only instructions whose
/// reads are known here: NOP, INC and DEC of a register, LD of a register from a register or
/// a number, the arithmetic and logic on A with a register or a number, the rotations of A,
/// JR, DJNZ, JP and RET (a RET is taken as reading SP whether or not it returns), IN A,(n),
/// IN r,(C) and BIT n,r. An instruction that reads memory besides its own code, or I, R, an index
/// register or the alternate registers, is not known.
std::optional<RegisterBytes> register_reads(const Z80& cpu, std::uint16_t address);

}  // namespace mirva::machine
