// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mirva::testing {

/// What a CP/M program printed, and how it ended.
struct CpmRun {
    std::string output;
    std::uint64_t tstates = 0;
    bool finished = false;  // It returned to CP/M (jumped to 0) before the limit.
};

/// Runs a .COM program on a Z80 with 64 KB of RAM and the two console calls of CP/M's BDOS
/// (C 2 prints E, C 9 the text at DE up to '$'), for at most tstate_limit T-states.
CpmRun run_cpm_program(std::span<const std::uint8_t> program, std::uint64_t tstate_limit);

}  // namespace mirva::testing
