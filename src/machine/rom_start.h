// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "machine/z80.h"

namespace mirva::machine {

/// RAM-FILL in the 48K ROM's start: the RAM check begins, HL and DE at the top of RAM.
inline constexpr std::uint16_t RAM_FILL = 0x11DC;

/// Does to cpu, stopped at RAM_FILL with HL = DE = 0xFFFF and A = 0x3F (a 48K that has just
/// started), what the RAM check does: fills 0x4000-0xFFFF with 2, counts each byte down to 0,
/// and stops at RAM-DONE with the registers, flags and T-states of the routine. Returns whether
/// cpu was in that state (otherwise it is left alone).
bool rom_ram_check(Z80& cpu);

}  // namespace mirva::machine
