// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "machine/z80.h"

namespace mirva::machine {

/// LD-START in the 48 BASIC ROM: LD-BYTES has set up its registers and stack and begins to look
/// for a block's pilot tone.
inline constexpr std::uint16_t LD_START = 0x056C;

/// Whether rom (the ROM at 0x0000) holds the 48 BASIC ROM's LD-START at its address.
bool is_ld_start(std::span<const std::uint8_t> rom);

/// Does to cpu, stopped at LD_START, what the rest of LD-BYTES does when it reads block (flag
/// byte first) from the tape: loads or verifies the bytes at IX, DE of them, against the flag in
/// A' (LOAD when the carry of F' is set), and returns through the routine's RET with the
/// registers, flags and memory that the routine leaves. level_at_start is the EAR level that
/// LD-BYTES saw when it set C up, level_after the level after the block's last edge.
void rom_load_block(Z80& cpu, std::span<const std::uint8_t> block, bool level_at_start,
                    bool level_after);

}  // namespace mirva::machine
