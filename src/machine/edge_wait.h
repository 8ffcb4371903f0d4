// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/z80.h"

namespace mirva::machine {

inline constexpr std::size_t MAX_LOOP_INSTRUCTIONS = 24;
/// The registers as bytes: AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR, then I and R.
inline constexpr std::size_t REGISTER_BYTES = 28;
using RegisterBytes = std::array<std::uint8_t, REGISTER_BYTES>;

/// What skip_edge_wait learnt of a loop, to move it on after one turn when it meets it again:
/// its path from the instruction that reads the port, the point of a turn from which it counts,
/// a turn's T-states and register steps, and when after that point the port is read.
struct LoopShape {
    std::uint16_t start = 0;
    std::size_t length = 0;  // 0: nothing learnt.
    std::size_t point = 0;
    std::array<std::uint16_t, MAX_LOOP_INSTRUCTIONS> pcs{};
    std::array<std::uint32_t, MAX_LOOP_INSTRUCTIONS> codes{};  // Each one's instruction_code.
    RegisterBytes steps{};
    std::array<std::uint8_t, REGISTER_BYTES> counters{};  // The bytes that step, R aside.
    std::size_t counter_count = 0;
    std::uint64_t turn_tstates = 0;
    std::uint64_t reads_after = 0;
    // The bytes that the loop's instructions may read, its counters and R aside (0xFF each), when
    // loop_reads knows every one of them; and the states at the point, those bytes kept and
    // with the level on EAR then, from which a turn has been seen to take the path learnt.
    bool reads_known = false;
    // Every register the point of a turn holds, its counters aside, is the same whatever the
    // counters hold (nothing that a turn computes from them but their own steps stays to the
    // point): a turn moved on leaves each as running it would, and the last turn before the edge
    // need not run to compute them.
    bool exact = false;
    using Words = std::array<std::uint64_t, (REGISTER_BYTES + 7) / 8>;  // The bytes, by eight.
    Words reads{};
    static constexpr std::size_t SEEN_STATES = 4;
    std::array<Words, SEEN_STATES> seen{};
    std::array<bool, SEEN_STATES> seen_level{};
    std::size_t seen_count = 0;
    std::size_t seen_next = 0;
};

/// Whether the instruction at address changes nothing but registers: it writes no memory and no
/// port, and leaves the interrupts and HALT alone.
bool changes_only_registers(const Z80& cpu, std::uint16_t address);

/// The bytes of the instruction at address that changes_only_registers looks at (the opcode,
/// with its prefix and, after DD CB or FD CB, the last byte), as one number: an instruction
/// whose code is unchanged still changes only registers.
inline std::uint32_t instruction_code(const Z80& cpu, std::uint16_t address) {
    const std::uint8_t op = cpu.read(address);
    if (op != 0xDD && op != 0xFD && op != 0xCB && op != 0xED)
        return op;
    const std::uint8_t next = cpu.read(static_cast<std::uint16_t>(address + 1));
    const std::uint32_t code = op | (next << 8);
    if ((op == 0xDD || op == 0xFD) && next == 0xCB)
        return code | (cpu.read(static_cast<std::uint16_t>(address + 3)) << 16);
    return code;
}

/// Takes cpu stopped at an instruction that reads the ULA's port in a loop, the T-state of the
/// next edge on EAR (or later) and a T-state not to pass; runs the loop three times to learn it,
/// then moves it on by as many whole turns as come before the edge, as if it had run them: the
/// registers that a turn counts up or down by a fixed step get their steps, the time its T-states.
/// A loop that writes memory or ports, varies from turn to turn, or whose counters would reach
/// 0x00, 0x7F, 0x80 or 0xFF (where its flags turn) is only run. Returns the turns skipped (0
/// when none could be, this time), or nothing when the code is no such loop: a turn too long or
/// with an instruction that changes more than registers. Either way it has run on as far as it
/// was traced.
/// A loop met again at shape's start is run to the point of its turn; it is moved on at once when
/// the registers that it reads (its counters aside), the level on EAR (level) and its code are
/// as they were at the point of a turn seen to take the path learnt; otherwise it is run for one
/// turn more, and moved on when that turn takes the path, time and steps learnt. A loop learnt
/// anew is kept in shape.
std::optional<std::uint64_t> skip_edge_wait(Z80& cpu, std::uint64_t edge, std::uint64_t limit,
                                            LoopShape& shape, bool level);

}  // namespace mirva::machine
