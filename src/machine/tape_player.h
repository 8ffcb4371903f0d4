// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "machine/tape.h"

namespace mirva::machine {

/// What a pulse does to the level as it starts.
enum class PulseAction : std::uint8_t { KEEP, TOGGLE, LOW, HIGH };

/// One pulse of the tape: the level is set as it starts and held for its length.
struct Pulse {
    std::uint64_t length = 0;
    PulseAction action = PulseAction::KEEP;
    bool stop = false;      // The deck stops once the level is set.
    bool stop_48k = false;  // The same, on a 48K machine only.
    bool last = false;      // The tape ends with it.
};

/// Where the deck goes from block to block: the block played, and the loop and call under way.
struct TapePosition {
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::size_t block = 0;
    std::size_t loop_start = NONE;  // The first block of the loop being repeated.
    std::uint32_t loop_left = 0;    // Times the loop is still played, this one included.
    std::size_t call_block = NONE;  // The CALL block whose sequence is being played.
    std::uint32_t call_entry = 0;   // Its entry being played.

    /// Moves on from block, which has been played; false when the tape ends there.
    bool leave(const Tape& tape, const TapeBlock& played);
};

class CswPulses;

/// Plays a tape pulse by pulse. Every block gives at least one pulse, a block without sound one
/// of no length that keeps the level, so that each call does a bounded amount of work.
class TapePlayer {
public:
    explicit TapePlayer(const Tape& tape);
    ~TapePlayer();
    TapePlayer(const TapePlayer&) = delete;
    TapePlayer& operator=(const TapePlayer&) = delete;

    /// The next pulse; false once the tape has ended.
    bool next(Pulse& pulse);
    bool ended() const { return ended_; }
    /// The block being played, its position and how many blocks have been entered so far.
    const TapeBlock& block() const { return block_; }
    const TapePosition& position() const { return position_; }
    std::uint64_t blocks_entered() const { return blocks_entered_; }
    /// Whether the block being played has given all its sound and at most its pause is left.
    bool in_pause_or_done() const;
    /// Whether the block being played is a data block, or PZX pulses of a ROM pilot, still in
    /// its pilot tone.
    bool in_pilot() const;
    /// The level of a PZX data block's next pulse.
    bool pzx_level() const { return level_; }
    /// Whether no pulse of the block being played has been given yet.
    bool at_block_start() const { return pulses_in_block_ == 0; }
    /// Passes over what is left of a data block's pilot, syncs and bits, up to its pause (or of a
    /// PZX data block's bits from a bit's start, up to its tail); returns their length in
    /// T-states and sets pulses to their number (each one an edge).
    std::uint64_t skip_data(std::uint64_t& pulses);

private:
    enum class Phase : std::uint8_t { PILOT, SYNC1, SYNC2, BITS, PAUSE, DONE };

    void enter(std::size_t index);
    void enter_generalized();
    void produce(Pulse& pulse);
    void data_pulse(Pulse& pulse);
    void direct_recording_pulse(Pulse& pulse);
    void csw_pulse(Pulse& pulse);
    void generalized_pulse(Pulse& pulse);
    void pzx_pulses_pulse(Pulse& pulse);
    void pzx_data_pulse(Pulse& pulse);
    void pause_pulse(Pulse& pulse);
    bool bit(std::uint64_t index) const;
    std::uint64_t ones_from(std::uint64_t index) const;

    const Tape& tape_;
    TapePosition position_;
    TapeBlock block_;
    std::uint64_t blocks_entered_ = 0;
    std::uint64_t pulses_in_block_ = 0;
    bool ended_ = false;

    // The block being played.
    Phase phase_ = Phase::DONE;
    std::uint64_t left_ = 0;     // Pulses left in a pilot or tone, or symbols in a run.
    std::uint64_t index_ = 0;    // The bit, byte, pulse or symbol being played.
    std::uint64_t bits_ = 0;     // The bits of the data.
    std::uint32_t in_unit_ = 0;  // The pulse within a bit or symbol.
    std::uint32_t unit_ = 0;     // The bit or symbol whose pulses are played.
    std::uint64_t count_ = 0;    // Pulses played of a PZX block, for their level.
    bool level_ = false;         // The level of a PZX data block's next pulse.
    // A generalized data block's tables: where each starts in its body, and their shapes.
    std::size_t pilot_table_ = 0, pilot_runs_ = 0, data_table_ = 0, data_stream_ = 0;
    std::uint32_t pilot_symbols_ = 0, data_symbols_ = 0;
    std::uint32_t pilot_alphabet_ = 0, data_alphabet_ = 0;
    std::uint8_t pilot_pulses_ = 0, data_pulses_ = 0, symbol_bits_ = 0;
    std::unique_ptr<CswPulses> csw_;
};

}  // namespace mirva::machine
