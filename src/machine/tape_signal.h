// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace mirva::machine {

struct Tape;  // A tape's blocks as its reader found them (tape.h).

/// The tape being played: the level on the EAR input as time goes on. Time is counted in
/// T-states of a 3.5 MHz Spectrum from the moment the deck starts, and never goes back.
class TapeSignal {
public:
    static constexpr std::uint64_t NO_EDGE = std::numeric_limits<std::uint64_t>::max();

    /// Plays tape, which must outlive the signal, from its first block at T-state 0.
    explicit TapeSignal(const Tape& tape);
    ~TapeSignal();
    TapeSignal(const TapeSignal&) = delete;
    TapeSignal& operator=(const TapeSignal&) = delete;

    /// The level on EAR at T-state now (not before the last time asked).
    bool level(std::uint64_t now) {
        if (now >= steady_from_ && now < steady_until_)
            return steady_level_;
        return find_level(now);
    }
    /// The T-state of the first edge after now, or NO_EDGE when none comes while the deck plays
    /// on (the tape has ended, or it stops first).
    std::uint64_t next_edge(std::uint64_t now);
    /// Whether every block has been played.
    bool ended() const;
    /// Whether the deck has stopped at a stop block (or a stop-if-48K block on a 48K machine);
    /// play() starts it again.
    bool stopped() const;
    /// Once next_edge has answered NO_EDGE: the T-state at which the deck stops or the tape
    /// ends (ended() and stopped() say which once that time has been asked about).
    std::uint64_t halt_time() const;
    void play(std::uint64_t now);
    /// When the next sound at or after now is a data block that the ROM's loader reads (its
    /// pilot, sync and bit pulses near the ROM's own), its bytes, flag byte first; the tape then
    /// stands after that block's pause, as if it had been played in real time. Otherwise
    /// nothing, and the tape is where it was.
    std::optional<std::vector<std::uint8_t>> take_rom_block(std::uint64_t now);
    /// Whether the tape plays on a 48K machine (stop-if-48K blocks stop it then); set before
    /// playing.
    void set_48k(bool is_48k);

private:
    bool find_level(std::uint64_t now);

    struct State;
    std::unique_ptr<State> state_;
    // A stretch of time, up to the start of the next pulse, over which the level is known to
    // stay as it is; nothing when steady_until_ is not above steady_from_.
    std::uint64_t steady_from_ = 0;
    std::uint64_t steady_until_ = 0;
    bool steady_level_ = false;
};

}  // namespace mirva::machine
