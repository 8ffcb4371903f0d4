// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "machine/tape_signal.h"

namespace mirva::fuzz {

// Plays a tape as a loader would: a few hundred edges, levels between them, a ROM block taken
// now and then, the deck started again after a stop.
inline void play_tape(const machine::Tape& tape, bool is_48k) {
    machine::TapeSignal signal(tape);
    signal.set_48k(is_48k);
    std::uint64_t now = 0;
    for (int step = 0; step < 300; ++step) {
        if (step % 50 == 7)
            (void)signal.take_rom_block(now);
        const std::uint64_t edge = signal.next_edge(now);
        if (edge == machine::TapeSignal::NO_EDGE) {
            now = signal.halt_time();
            (void)signal.level(now);
            if (!signal.stopped())
                return;
            signal.play(now += 3500);
            continue;
        }
        (void)signal.level(now + (edge - now) / 2);
        now = edge;
    }
}

}  // namespace mirva::fuzz
