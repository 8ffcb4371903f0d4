#pragma once

#include <cstdint>
#include <optional>

#include "machine/z80.h"

namespace mirva::machine {

/// Whether the instruction at address changes nothing but registers: it writes no memory and no
/// port, and leaves the interrupts and HALT alone.
bool changes_only_registers(const Z80& cpu, std::uint16_t address);

/// Takes cpu stopped at an instruction that reads the ULA's port in a loop, the T-state of the
/// next edge on EAR (or later) and a T-state not to pass; runs the loop three times to learn it,
/// then moves it on by as many whole turns as come before the edge, as if it had run them: the
/// registers that a turn counts up or down by a fixed step get their steps, the time its T-states.
/// A loop that writes memory or ports, varies from turn to turn, or whose counters would reach
/// 0x00, 0x7F, 0x80 or 0xFF (where its flags turn) is only run. Returns the turns skipped (0
/// when none could be, this time), or nothing when the code is no such loop: a turn too long or
/// with an instruction that changes more than registers. Either way it has run on as far as it
/// was traced.
std::optional<std::uint64_t> skip_edge_wait(Z80& cpu, std::uint64_t edge, std::uint64_t limit);

}  // namespace mirva::machine
