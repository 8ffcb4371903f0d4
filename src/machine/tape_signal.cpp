// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/tape_signal.h"

#include <algorithm>

#include "machine/tape.h"
#include "machine/tape_player.h"

namespace mirva::machine {

namespace {

// Pulses of no length in a row after which the deck is taken to have ended: more than any tape
// has blocks without sound between two sounds, and a jump to itself ends in milliseconds.
inline constexpr std::uint64_t MAX_STILL_PULSES = std::uint64_t{1} << 17;
// Pulses looked at by one next_edge for an edge; past them, the time reached is returned.
inline constexpr std::uint64_t MAX_PULSES_PER_LOOK = std::uint64_t{1} << 16;
// Blocks without sound passed over by take_rom_block on its way to a data block.
inline constexpr int MAX_BLOCKS_PASSED = 4096;

bool level_after(PulseAction action, bool level) {
    switch (action) {
        case PulseAction::KEEP:
            return level;
        case PulseAction::TOGGLE:
            return !level;
        case PulseAction::LOW:
            return false;
        case PulseAction::HIGH:
            return true;
    }
    return level;
}

// Blocks that take_rom_block passes over on its way to the next sound.
bool without_sound(const TapeBlock& block, bool is_48k) {
    switch (block.kind) {
        case BlockKind::SILENT:
        case BlockKind::PAUSE:
        case BlockKind::JUMP:
        case BlockKind::LOOP_START:
        case BlockKind::LOOP_END:
        case BlockKind::CALL:
        case BlockKind::RETURN:
        case BlockKind::SELECT:
        case BlockKind::SIGNAL_LEVEL:
            return true;
        case BlockKind::STOP_48K:
            return !is_48k;
        case BlockKind::DATA:
        case BlockKind::PURE_TONE:
        case BlockKind::PULSES:
        case BlockKind::DIRECT_RECORDING:
        case BlockKind::CSW:
        case BlockKind::GENERALIZED:
        case BlockKind::STOP:
        case BlockKind::PZX_PULSES:
        case BlockKind::PZX_DATA:
            return false;
    }
    return false;
}

}  // namespace

struct TapeSignal::State {
    explicit State(const Tape& tape_played) : tape(tape_played), player(tape_played) {}

    const Tape& tape;
    TapePlayer player;
    bool is_48k = true;
    std::uint64_t next_start = 0;   // When the next pulse starts and sets the level.
    bool level = false;             // The level once every pulse taken has started.
    std::uint64_t change_time = 0;  // When the level last changed.
    bool level_before = false;      // The level just before change_time.
    bool halted = false;            // The deck has stopped or the tape ended, at halt_time.
    bool halt_is_end = false;
    std::uint64_t halt_time = 0;
    std::uint64_t last_asked = 0;
    std::uint64_t still_pulses = 0;

    void set_level(std::uint64_t time, bool new_level) {
        if (new_level == level)
            return;
        if (time != change_time) {
            level_before = level;
            change_time = time;
        }
        level = new_level;
    }

    void halt(std::uint64_t time, bool end) {
        halted = true;
        halt_is_end = end;
        halt_time = time;
    }

    // Starts the next pulse at next_start.
    void take_pulse() {
        Pulse pulse;
        const std::uint64_t start = next_start;
        if (!player.next(pulse)) {
            halt(start, true);
            return;
        }
        set_level(start, level_after(pulse.action, level));
        next_start = start + pulse.length;
        still_pulses = pulse.length == 0 ? still_pulses + 1 : 0;
        if (pulse.last || still_pulses > MAX_STILL_PULSES)
            halt(start, true);
        else if (pulse.stop || (pulse.stop_48k && is_48k))
            halt(start, false);
    }

    void advance(std::uint64_t now) {
        last_asked = std::max(last_asked, now);
        while (!halted && next_start <= now)
            take_pulse();
    }

    // Whether the level changes at change_time, every pulse of that instant taken.
    bool settled_edge_after(std::uint64_t now) const {
        return change_time > now && level != level_before && (halted || next_start > change_time);
    }
};

TapeSignal::TapeSignal(const Tape& tape) : state_(std::make_unique<State>(tape)) {
    if (state_->player.ended())
        state_->halt(0, true);
}

TapeSignal::~TapeSignal() = default;

bool TapeSignal::find_level(std::uint64_t now) {
    State& s = *state_;
    s.advance(now);
    if (now < s.change_time)
        return s.level_before;
    // Until the next pulse starts, the level stays; the tape cannot halt before then.
    if (!s.halted && now < s.next_start) {
        steady_from_ = now;
        steady_until_ = s.next_start;
        steady_level_ = s.level;
    }
    return s.level;
}

std::uint64_t TapeSignal::next_edge(std::uint64_t now) {
    State& s = *state_;
    s.advance(now);
    for (std::uint64_t looked = 0; looked < MAX_PULSES_PER_LOOK; ++looked) {
        if (s.settled_edge_after(now))
            return s.change_time;
        if (s.halted)
            return NO_EDGE;
        s.take_pulse();
    }
    // A long stretch without an edge: the time reached, at which the level does not change.
    return s.settled_edge_after(now) ? s.change_time : s.next_start;
}

bool TapeSignal::ended() const {
    const State& s = *state_;
    return s.halted && s.halt_is_end && s.last_asked >= s.halt_time;
}

bool TapeSignal::stopped() const {
    const State& s = *state_;
    return s.halted && !s.halt_is_end && s.last_asked >= s.halt_time;
}

std::uint64_t TapeSignal::halt_time() const {
    return state_->halted ? state_->halt_time : NO_EDGE;
}

void TapeSignal::play(std::uint64_t now) {
    steady_until_ = 0;
    State& s = *state_;
    s.last_asked = std::max(s.last_asked, now);
    if (!s.halted || s.halt_is_end)
        return;
    s.halted = false;
    s.next_start = std::max(now, s.halt_time);
    s.still_pulses = 0;
}

void TapeSignal::set_48k(bool is_48k) {
    steady_until_ = 0;
    state_->is_48k = is_48k;
}

std::optional<std::vector<std::uint8_t>> TapeSignal::take_rom_block(std::uint64_t now) {
    steady_until_ = 0;
    State& s = *state_;
    s.advance(now);
    if (s.halted)
        return std::nullopt;
    // Find the block: the one being played while still in its pilot, or the first block with
    // sound after the silence being played. On a PZX tape, the pilot and syncs are a block of
    // pulses, and the data block after it is taken.
    TapePlayer& player = s.player;
    std::uint64_t target = player.blocks_entered();
    TapePosition position = player.position();
    TapeBlock block = player.block();
    if (!player.in_pilot()) {
        if (!player.at_block_start()) {
            if (!player.in_pause_or_done() || !position.leave(s.tape, block))
                return std::nullopt;
            block = block_at(s.tape, position.block);
            ++target;
        }
        for (int passed = 0; without_sound(block, s.is_48k); ++passed) {
            if (passed == MAX_BLOCKS_PASSED || !position.leave(s.tape, block))
                return std::nullopt;
            block = block_at(s.tape, position.block);
            ++target;
        }
    }
    if (block.kind == BlockKind::PZX_PULSES && block.rom_timings && position.leave(s.tape, block)) {
        block = block_at(s.tape, position.block);
        ++target;
        if (block.kind != BlockKind::PZX_DATA)
            return std::nullopt;
    } else if (block.kind != BlockKind::DATA || block.pilot_pulses == 0) {
        return std::nullopt;
    }
    if (!block.rom_timings)
        return std::nullopt;

    // Play up to the block, pass over its sound at once, then play its pause.
    while (!s.halted && player.blocks_entered() < target)
        s.take_pulse();
    if (s.halted)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(player.block().body.begin(), player.block().body.end());
    std::uint64_t pulses = 0;
    const std::uint64_t length = player.skip_data(pulses);
    if (block.kind == BlockKind::PZX_DATA && pulses > 0)
        s.set_level(s.next_start, !player.pzx_level());
    else if (pulses % 2 == 1)
        s.set_level(s.next_start, !s.level);
    s.next_start += length;
    s.still_pulses = 0;
    while (!s.halted && player.blocks_entered() == target)
        s.take_pulse();
    // A PZX data block's pause is a block of its own.
    if (!s.halted && player.block().kind == BlockKind::PAUSE && player.at_block_start())
        s.take_pulse();
    // The tape's time has gone on past now: its level holds until its next pulse.
    s.level_before = s.level;
    s.change_time = 0;
    s.last_asked = std::max(s.last_asked, s.halted ? s.halt_time : s.next_start);
    return bytes;
}

}  // namespace mirva::machine
