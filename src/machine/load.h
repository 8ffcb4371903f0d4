// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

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
    bool declined = false;  // Its watcher declined to go on.
    bool is_128k = false;   // The load ran on a 128K.
};

/// A write to the border during a frame: its T-state from the frame's start, and the colour.
struct BorderWrite {
    std::uint32_t tstate = 0;
    std::uint8_t colour = 0;
};

/// A frame of the machine's time while a load is watched: the screen on display at its end, the
/// border at its start and the writes to it during it, and where the picture's lines fall in it.
struct LoadFrame {
    const screen::ScreenImage& screen;
    std::uint8_t border_at_start = 0;
    std::span<const BorderWrite> border_writes;
    std::uint32_t line_tstates = 0;      // A line of the picture, border included.
    std::uint32_t first_paper_line = 0;  // The line at whose start the screen's first row is shown.
    std::uint32_t frames = 1;            // Frames of time passed (more when the machine jumped).
};

/// Called at the end of each frame while a load is watched; returns whether the load is to go on
/// (a load declined ends at once). Its own time is not counted in the load's processor time.
using LoadWatcher = std::function<bool(const LoadFrame&)>;

/// Loads tape on a 48K or 128K Spectrum as its user would: the machine starts, LOAD "" is typed
/// (on a 128K the menu's Tape Loader is taken), the tape plays, and the ROM's loading routine is
/// answered at once with each block it would read. Ends when the tape has played out and the
/// loaded program runs on its own (or the machine only waits), or at the limits.
/// A watcher sees every frame; every block then plays in real time, so that the ROM's loading
/// routine reads it as it comes, border stripes and all.
LoadOutcome run_load(const Tape& tape, const Roms& roms, bool is_128k,
                     const LoadLimits& limits = {}, const LoadWatcher& watcher = {});

/// The screen and border that loading tape leaves: on a 48K, or on a 128K when the tape asks for
/// one or the 48K does not play it to its end (and its watcher did not decline). Nothing when no
/// picture is left on the screen.
/// Fails with "No se encuentra la ROM %s" when a ROM it needs cannot be read.
std::optional<LoadOutcome> load_tape_screen(const Tape& tape, const LoadLimits& limits = {},
                                            const LoadWatcher& watcher = {});

}  // namespace mirva::machine
