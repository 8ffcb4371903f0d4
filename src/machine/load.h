// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "machine/spectrum.h"
#include "screen/screen_image.h"

namespace mirva::machine {

struct Tape;  // tape.h

inline constexpr std::uint64_t TSTATES_PER_SECOND = 3'500'000;

/// How long a load may go on: Spectrum time after the tape has played out (or stopped), and
/// processor time in all.
struct LoadLimits {
    std::uint64_t after_tape = 60 * TSTATES_PER_SECOND;
    std::chrono::milliseconds processor{10'000};
};

/// What a load leaves: the screen on display, the border, and whether the tape played to its end.
struct LoadOutcome {
    screen::ScreenImage screen{};
    std::uint8_t border_colour = 0;
    bool tape_ended = false;
    bool shows_picture = false;
    bool is_128k = false;  // The load ran on a 128K.
};

/// Loads tape on a 48K or 128K Spectrum as its user would: the machine starts, LOAD "" is typed
/// (on a 128K the menu's Tape Loader is taken), the tape plays, and the ROM's loading routine is
/// answered at once with each block it would read. Ends when the tape has played out and the
/// loaded program runs on its own (or the machine only waits), or at the limits.
LoadOutcome run_load(const Tape& tape, const Roms& roms, bool is_128k,
                     const LoadLimits& limits = {});

/// The screen and border that loading tape leaves: on a 48K, or on a 128K when the tape asks for
/// one or the 48K does not play it to its end. Nothing when no picture is left on the screen.
/// Fails with "No se encuentra la ROM %s" when a ROM it needs cannot be read.
std::optional<LoadOutcome> load_tape_screen(const Tape& tape, const LoadLimits& limits = {});

}  // namespace mirva::machine
