// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/tape_player.h"

#include <bit>

#include "machine/csw_pulses.h"

namespace mirva::machine {

namespace {

std::uint32_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
    // A little-endian 16-bit word: bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t dword(std::span<const std::uint8_t> bytes, std::size_t at) {
    return word(bytes, at) | (word(bytes, at + 2) << 16);
}

std::int64_t signed_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t value = word(bytes, at);
    // Two's complement, as in the reader: 0xFFFE gives -2.
    return value >= 0x8000 ? std::int64_t{value} - 0x10000 : std::int64_t{value};
}

// The block at from + offset, or NONE when that lies off the tape.
std::size_t relative(const Tape& tape, std::size_t from, std::int64_t offset) {
    // The sum is taken in signed 64 bits so that a jump before block 0 shows as negative: from
    // block 2 with offset -3 the target is -1, which is NONE.
    const std::int64_t target = static_cast<std::int64_t>(from) + offset;
    if (target < 0 || static_cast<std::uint64_t>(target) >= tape.block_offsets.size())
        return TapePosition::NONE;
    return static_cast<std::size_t>(target);
}

PulseAction level_action(bool high) {
    return high ? PulseAction::HIGH : PulseAction::LOW;
}

// A generalized data block's symbol flags: bits 0-1 say what its first pulse does.
PulseAction symbol_action(std::uint8_t flags) {
    // Index 0 toggles, 1 keeps the level, 2 forces it low and 3 forces it high. The higher flag
    // bits are ignored.
    constexpr PulseAction ACTIONS[4] = {PulseAction::TOGGLE, PulseAction::KEEP, PulseAction::LOW,
                                        PulseAction::HIGH};
    return ACTIONS[flags & 3];
}

// Bits to tell apart count symbols: 1 for 2, 8 for 256.
std::uint8_t bits_for(std::uint32_t count) {
    // The smallest number of bits for which 2^bits reaches count. A count of 1 needs 0 bits, 3
    // needs 2, and 256 needs 8.
    std::uint8_t bits = 0;
    while ((std::uint32_t{1} << bits) < count)
        ++bits;
    return bits;
}

}  // namespace

// Sets block to the block played next and returns whether there is one. The loop and call state is
// a single level each, so a nested LOOP_START or CALL overwrites the outer one.
bool TapePosition::leave(const Tape& tape, const TapeBlock& played) {
    const std::size_t here = block;
    std::size_t next = here + 1;
    if (played.kind == BlockKind::JUMP) {
        // A jump off the tape ends it.
        block = relative(tape, here, played.offset);
        return block != NONE;
    }
    if (played.kind == BlockKind::SELECT) {
        // A select whose target lies off the tape falls through to the next block.
        if (std::size_t target = relative(tape, here, played.offset); target != NONE) {
            block = target;
            return true;
        }
    } else if (played.kind == BlockKind::LOOP_START) {
        // A count of 0, or a loop start that is the last block, starts no loop. The loop's body
        // begins with the block after LOOP_START.
        if (played.count > 0 && next < tape.block_offsets.size()) {
            loop_start = next;
            loop_left = played.count;
        }
    } else if (played.kind == BlockKind::LOOP_END && loop_start != NONE) {
        // With a count of 3, the body plays and loop_left drops to 2 and jumps back, then to 1 and
        // jumps back, then to 0. The loop is then cleared and play goes on after LOOP_END, so the
        // body plays 3 times. A LOOP_END with no loop open just moves on.
        if (--loop_left > 0) {
            block = loop_start;
            return true;
        }
        loop_start = NONE;
    } else if (played.kind == BlockKind::CALL && played.count > 0) {
        // Play jumps to the first entry, and the CALL block is remembered so that RETURN can find
        // the rest. If the first target lies off the tape, the call is passed over.
        if (std::size_t target = relative(tape, here, signed_word(played.body, 0));
            target != NONE) {
            call_block = here;
            call_entry = 0;
            block = target;
            return true;
        }
    } else if (played.kind == BlockKind::RETURN && call_block != NONE) {
        // The CALL block is decoded again to read its list. When the list is used up, or an entry
        // points off the tape, play resumes after the CALL.
        const TapeBlock call = block_at(tape, call_block);
        if (++call_entry < call.count) {
            block = relative(tape, call_block, signed_word(call.body, std::size_t{2} * call_entry));
            if (block != NONE)
                return true;
        }
        next = call_block + 1;
        call_block = NONE;
    }
    block = next;
    // False once play runs past the last block. block is still set, to one past the end.
    return next < tape.block_offsets.size();
}

TapePlayer::TapePlayer(const Tape& tape) : tape_(tape) {
    // An empty tape is over before its first pulse; otherwise block 0 is decoded at once.
    if (tape.block_offsets.empty())
        ended_ = true;
    else
        enter(0);
}

TapePlayer::~TapePlayer() = default;

bool TapePlayer::in_pause_or_done() const {
    return phase_ == Phase::PAUSE || phase_ == Phase::DONE;
}

bool TapePlayer::in_pilot() const {
    // A PZX pilot counts as such only while count_, the pulses played so far, is below the pilot's
    // own length.
    if (block_.kind == BlockKind::PZX_PULSES)
        return block_.rom_timings && count_ < block_.pilot_pulses;
    return block_.kind == BlockKind::DATA && block_.has_pilot && phase_ == Phase::PILOT;
}

void TapePlayer::enter(std::size_t index) {
    // Every per-block counter is reset here. level_ is set only for PZX_DATA and otherwise carries
    // over from the block before.
    position_.block = index;
    block_ = block_at(tape_, index);
    ++blocks_entered_;
    pulses_in_block_ = 0;
    phase_ = Phase::BITS;
    index_ = 0;
    in_unit_ = 0;
    count_ = 0;
    csw_.reset();
    const std::uint64_t body_bits = std::uint64_t{8} * block_.body.size();
    // With 3 bytes and a last byte of 5 bits, this gives 24 - 8 + 5 = 21 bits.
    bits_ = block_.body.empty() ? 0 : body_bits - 8 + block_.last_byte_bits;
    if (block_.kind == BlockKind::DATA) {
        // A DATA block without a pilot (0x14) starts at its bits. With a pilot, left_ counts the
        // pilot pulses still to come.
        phase_ = block_.has_pilot ? Phase::PILOT : Phase::BITS;
        left_ = block_.pilot_pulses;
    } else if (block_.kind == BlockKind::PURE_TONE) {
        left_ = block_.pilot_pulses;
    } else if (block_.kind == BlockKind::CSW) {
        // csw_ was reset above, so a CSW block never reuses the previous block's decoder.
        csw_ = std::make_unique<CswPulses>(block_.body, block_.sample_rate, block_.compressed);
    } else if (block_.kind == BlockKind::PZX_DATA) {
        bits_ = block_.bit_count;
        level_ = block_.level;
    } else if (block_.kind == BlockKind::GENERALIZED) {
        enter_generalized();
    }
}

void TapePlayer::enter_generalized() {
    // Totals and shapes of the pilot and data tables, then the tables, checked by the reader:
    // symbol definitions, pilot runs, data symbol definitions, data stream.
    const auto body = block_.body;
    // Byte 4 holds the most pulses in a pilot symbol, and byte 5 the pilot alphabet's size, where
    // 0 stands for 256. Bytes 6-11 hold the same for the data.
    pilot_symbols_ = dword(body, 0);
    pilot_pulses_ = body[4];
    pilot_alphabet_ = body[5] == 0 ? 256 : body[5];
    data_symbols_ = dword(body, 6);
    data_pulses_ = body[10];
    data_alphabet_ = body[11] == 0 ? 256 : body[11];
    symbol_bits_ = bits_for(data_alphabet_);
    pilot_table_ = 12;
    pilot_runs_ = pilot_table_;
    // Each symbol definition is a flag byte and its pulses, 2 bytes each. The pilot table is
    // present only when there are pilot runs. Example: 2 symbols of 2 pulses take 10 bytes, so the
    // runs start at 22.
    if (pilot_symbols_ > 0)
        pilot_runs_ += std::size_t{pilot_alphabet_} * (1 + 2 * std::size_t{pilot_pulses_});
    // Each pilot run is 3 bytes: a symbol byte and a 16-bit repeat count.
    data_table_ = pilot_runs_ + std::size_t{3} * pilot_symbols_;
    data_stream_ = data_table_;
    if (data_symbols_ > 0)
        data_stream_ += std::size_t{data_alphabet_} * (1 + 2 * std::size_t{data_pulses_});
    phase_ = Phase::PILOT;
    // left_ is 0, so the first call loads the first run's repeat count.
    left_ = 0;
}

bool TapePlayer::next(Pulse& pulse) {
    if (ended_)
        return false;
    // Each call yields one pulse, which may be empty. A block that ends in this call hands over to
    // the next one within the same call, so no extra call is spent between blocks.
    pulse = Pulse{};
    produce(pulse);
    ++pulses_in_block_;
    if (phase_ != Phase::DONE)
        return true;
    if (position_.leave(tape_, block_)) {
        enter(position_.block);
        return true;
    }
    // The tape ends with an edge, which ends the last pulse.
    pulse.last = true;
    // A final pulse that would keep the level is made to toggle, so that its length ends with an
    // edge.
    if (pulse.action == PulseAction::KEEP)
        pulse.action = PulseAction::TOGGLE;
    ended_ = true;
    return true;
}

void TapePlayer::produce(Pulse& pulse) {
    switch (block_.kind) {
        case BlockKind::DATA:
            return data_pulse(pulse);
        case BlockKind::PURE_TONE:
            // A tone of 0 pulses yields an empty pulse and ends at once.
            if (left_ > 0) {
                pulse = {block_.pilot_pulse, PulseAction::TOGGLE};
                --left_;
            }
            if (left_ == 0)
                phase_ = Phase::DONE;
            return;
        case BlockKind::PULSES:
            if (2 * index_ < block_.body.size())
                pulse = {word(block_.body, 2 * index_++), PulseAction::TOGGLE};
            if (2 * index_ >= block_.body.size())
                phase_ = Phase::DONE;
            return;
        case BlockKind::DIRECT_RECORDING:
            return direct_recording_pulse(pulse);
        case BlockKind::CSW:
            return csw_pulse(pulse);
        case BlockKind::GENERALIZED:
            return generalized_pulse(pulse);
        case BlockKind::PAUSE:
            pulse = {block_.pause_tstates,
                     block_.holds_level ? level_action(block_.level) : PulseAction::TOGGLE};
            phase_ = Phase::DONE;
            return;
        case BlockKind::STOP:
            // The stop ends the last pulse, as the end of the tape does.
            pulse.action = PulseAction::TOGGLE;
            pulse.stop = true;
            phase_ = Phase::DONE;
            return;
        case BlockKind::STOP_48K:
            pulse.stop_48k = true;
            phase_ = Phase::DONE;
            return;
        case BlockKind::SIGNAL_LEVEL:
            // The level is set to the other one: the next block's first edge brings it back.
            pulse.action = level_action(!block_.level);
            phase_ = Phase::DONE;
            return;
        case BlockKind::PZX_PULSES:
            return pzx_pulses_pulse(pulse);
        case BlockKind::PZX_DATA:
            return pzx_data_pulse(pulse);
        case BlockKind::SILENT:
        case BlockKind::JUMP:
        case BlockKind::LOOP_START:
        case BlockKind::LOOP_END:
        case BlockKind::CALL:
        case BlockKind::RETURN:
        case BlockKind::SELECT:
            phase_ = Phase::DONE;
            return;
    }
}

// Counts the 1 bits from index up to bits_. Example: with bits_ 21 and index 3, bits 3-7 are
// counted one at a time, byte 1 with popcount, and bits 16-20 one at a time again.
std::uint64_t TapePlayer::ones_from(std::uint64_t index) const {
    // A bit at a time up to a byte's start, then a byte at a time, then the bits left.
    std::uint64_t ones = 0;
    std::uint64_t at = index;
    // The first loop stops at a byte boundary only if at least 8 bits are left, so popcount never
    // counts bits past bits_.
    for (; at < bits_ && (at % 8 != 0 || bits_ - at < 8); ++at)
        ones += bit(at) ? 1 : 0;
    for (; bits_ - at >= 8; at += 8)
        ones += static_cast<std::uint64_t>(std::popcount(block_.body[at / 8]));
    for (; at < bits_; ++at)
        ones += bit(at) ? 1 : 0;
    return ones;
}

// Jumps to the end of a block's data at once. It returns the T-states skipped and sets pulses to
// their number. PZX_DATA is skipped only between bits, where in_unit_ is 0, and its tail pulse is
// still to come. Any other case returns 0 with pulses 0, as does any kind other than DATA and
// PZX_DATA.
std::uint64_t TapePlayer::skip_data(std::uint64_t& pulses) {
    pulses = 0;
    std::uint64_t length = 0;
    if (block_.kind == BlockKind::PZX_DATA && in_unit_ == 0) {
        const std::uint64_t ones = ones_from(index_), zeros = bits_ - index_ - ones;
        std::uint64_t zero_length = 0, one_length = 0;
        for (std::size_t at = 0; at < block_.zero_pulses.size(); at += 2)
            zero_length += word(block_.zero_pulses, at);
        for (std::size_t at = 0; at < block_.one_pulses.size(); at += 2)
            one_length += word(block_.one_pulses, at);
        pulses = ones * (block_.one_pulses.size() / 2) + zeros * (block_.zero_pulses.size() / 2);
        length = ones * one_length + zeros * zero_length;
        // Each PZX pulse flips level_, so an odd count leaves it flipped, just as playing them one
        // by one would.
        if (pulses % 2 == 1)
            level_ = !level_;
        index_ = bits_;
        pulses_in_block_ += pulses;
        return length;
    }
    if (block_.kind != BlockKind::DATA)
        return 0;
    // Each phase adds its own pulses and falls through to those after it. From PILOT with left_
    // 10, that is 10 pilot pulses, 2 syncs and all the bits.
    switch (phase_) {
        case Phase::PILOT:
            pulses += left_;
            length += left_ * block_.pilot_pulse;
            [[fallthrough]];
        case Phase::SYNC1:
            pulses += 1;
            length += block_.sync1_pulse;
            [[fallthrough]];
        case Phase::SYNC2:
            pulses += 1;
            length += block_.sync2_pulse;
            [[fallthrough]];
        case Phase::BITS: {
            const std::uint64_t ones = ones_from(index_);
            // Two pulses for each bit left, less the one already played of a bit begun. Example:
            // 16 bits from the start with 5 ones give 32 pulses, 10 of them one pulses.
            const std::uint64_t bit_pulses = 2 * (bits_ - index_) - in_unit_;
            const bool half_one = in_unit_ == 1 && bit(index_);
            const std::uint64_t one_pulses = 2 * ones - (half_one ? 1 : 0);
            pulses += bit_pulses;
            length += one_pulses * block_.one_pulse + (bit_pulses - one_pulses) * block_.zero_pulse;
            index_ = bits_;
            in_unit_ = 0;
            // The block's pause is not skipped; it still plays next.
            phase_ = Phase::PAUSE;
            pulses_in_block_ += pulses;
            break;
        }
        case Phase::PAUSE:
        case Phase::DONE:
            break;
    }
    return length;
}

bool TapePlayer::bit(std::uint64_t index) const {
    // Bits are read from bit 7 down: index 0 is bit 7 of byte 0, and index 10 is bit 5 of byte 1.
    return ((block_.body[index / 8] << (index % 8)) & 0x80) != 0;
}

void TapePlayer::pause_pulse(Pulse& pulse) {
    // A pause of no length leaves the level as it is.
    if (block_.pause_tstates > 0)
        pulse = {block_.pause_tstates, PulseAction::TOGGLE};
    phase_ = Phase::DONE;
}

void TapePlayer::data_pulse(Pulse& pulse) {
    switch (phase_) {
        case Phase::PILOT:
            // A pilot of 0 pulses falls straight through to the syncs.
            if (left_ > 0) {
                pulse = {block_.pilot_pulse, PulseAction::TOGGLE};
                if (--left_ == 0)
                    phase_ = Phase::SYNC1;
                return;
            }
            [[fallthrough]];
        case Phase::SYNC1:
            pulse = {block_.sync1_pulse, PulseAction::TOGGLE};
            phase_ = Phase::SYNC2;
            return;
        case Phase::SYNC2:
            pulse = {block_.sync2_pulse, PulseAction::TOGGLE};
            phase_ = Phase::BITS;
            if (bits_ == 0)
                phase_ = Phase::PAUSE;
            return;
        case Phase::BITS:
            if (index_ < bits_) {
                pulse = {bit(index_) ? block_.one_pulse : block_.zero_pulse, PulseAction::TOGGLE};
                // in_unit_ counts the two equal pulses of a bit.
                if (++in_unit_ == 2) {
                    in_unit_ = 0;
                    ++index_;
                }
                if (index_ == bits_)
                    phase_ = Phase::PAUSE;
                return;
            }
            [[fallthrough]];
        case Phase::PAUSE:
        case Phase::DONE:
            return pause_pulse(pulse);
    }
}

void TapePlayer::direct_recording_pulse(Pulse& pulse) {
    if (index_ >= bits_)
        return pause_pulse(pulse);
    // A run of equal samples is one pulse at their level.
    const bool high = bit(index_);
    std::uint64_t end = index_ + 1;
    while (end < bits_ && bit(end) == high) {
        const std::uint8_t same = high ? 0xFF : 0x00;
        // When the run reaches a byte boundary and the whole next byte equals the run's level, it
        // jumps 8 samples at once. Example: samples 1, 1, 1 then 0, with 100 T-states a sample,
        // give one HIGH pulse of 300.
        if (end % 8 == 0 && end + 8 <= bits_ && block_.body[end / 8] == same)
            end += 8;
        else
            ++end;
    }
    pulse = {(end - index_) * block_.pilot_pulse, level_action(high)};
    index_ = end;
}

void TapePlayer::csw_pulse(Pulse& pulse) {
    std::uint64_t length = 0;
    if (!csw_->next(length)) {
        // Once the CSW pulses run out, the decoder is freed and the pause is played as the block's
        // last pulse.
        csw_.reset();
        return pause_pulse(pulse);
    }
    pulse = {length, PulseAction::TOGGLE};
}

void TapePlayer::pzx_pulses_pulse(Pulse& pulse) {
    // Entries of a 16-bit length; above 0x8000, a repeat count first; a length of 0x8000 or
    // more goes on in a second word, bits 30-16 then 15-0. An entry cut short ends the block.
    const auto body = block_.body;
    // left_ is the number of repeats left of the current entry, and unit_ is that entry's length.
    if (left_ == 0) {
        if (body.size() - index_ < 2) {
            phase_ = Phase::DONE;
            return;
        }
        std::uint32_t value = word(body, index_);
        index_ += 2;
        left_ = 1;
        if (value > 0x8000) {
            left_ = value & 0x7FFF;
            if (body.size() - index_ < 2) {
                phase_ = Phase::DONE;
                return;
            }
            value = word(body, index_);
            index_ += 2;
        }
        if (value >= 0x8000) {
            if (body.size() - index_ < 2) {
                phase_ = Phase::DONE;
                return;
            }
            value = ((value & 0x7FFF) << 16) | word(body, index_);
            index_ += 2;
        }
        unit_ = value;
    }
    // The first pulse of the block is low, and each one after it changes the level.
    pulse = {unit_, level_action(count_++ % 2 == 1)};
    // The block ends with its last pulse when no whole entry follows, so no empty pulse trails it.
    if (--left_ == 0 && body.size() - index_ < 2)
        phase_ = Phase::DONE;
}

void TapePlayer::pzx_data_pulse(Pulse& pulse) {
    if (index_ < bits_) {
        // Each bit plays its own pulse sequence at alternating levels, starting from the block's
        // level. A bit with an empty sequence moves on without a pulse.
        const auto pulses = bit(index_) ? block_.one_pulses : block_.zero_pulses;
        if (std::size_t{2} * in_unit_ < pulses.size()) {
            pulse = {word(pulses, std::size_t{2} * in_unit_), level_action(level_)};
            level_ = !level_;
            ++in_unit_;
        }
        if (std::size_t{2} * in_unit_ >= pulses.size()) {
            in_unit_ = 0;
            ++index_;
        }
        return;
    }
    // The tail pulse, when it has a length.
    if (block_.pilot_pulse > 0)
        pulse = {block_.pilot_pulse, level_action(level_)};
    phase_ = Phase::DONE;
}

void TapePlayer::generalized_pulse(Pulse& pulse) {
    const auto body = block_.body;
    if (phase_ == Phase::PILOT) {
        // index_ counts the runs of pilot symbols, left_ the symbols left in the run.
        if (index_ == pilot_symbols_) {
            phase_ = Phase::BITS;
            index_ = 0;
            in_unit_ = 0;
            // When the pilot runs are done, the play moves on to the data.
            return;  // A pulse of no length, which keeps the level.
        }
        const std::size_t run = pilot_runs_ + 3 * index_;
        if (left_ == 0 && in_unit_ == 0) {
            left_ = word(body, run + 1);
            // A run of 0 repeats is passed over with an empty pulse.
            if (left_ == 0) {
                ++index_;
                return;
            }
        }
        const std::size_t symbol =
            pilot_table_ + std::size_t{body[run]} * (1 + 2 * std::size_t{pilot_pulses_});
        if (in_unit_ < pilot_pulses_) {
            const std::uint32_t length = word(body, symbol + 1 + std::size_t{2} * in_unit_);
            // A symbol's first pulse applies its flag's action even when its length is 0, so the
            // level can change without taking time. Later pulses of zero length yield nothing.
            if (in_unit_ == 0 || length > 0)
                pulse = {length, in_unit_ == 0 ? symbol_action(body[symbol]) : PulseAction::TOGGLE};
        }
        ++in_unit_;
        // A zero-length pulse ends the symbol early; otherwise the symbol ends after pilot_pulses_
        // pulses.
        if (in_unit_ >= pilot_pulses_ || word(body, symbol + 1 + std::size_t{2} * in_unit_) == 0) {
            in_unit_ = 0;
            if (--left_ == 0)
                ++index_;
        }
        return;
    }
    if (phase_ == Phase::BITS) {
        // index_ counts the data symbols played, unit_ is the one being played.
        if (index_ == data_symbols_)
            return pause_pulse(pulse);
        if (in_unit_ == 0) {
            unit_ = 0;
            for (std::uint8_t i = 0; i < symbol_bits_; ++i) {
                const std::uint64_t at = index_ * symbol_bits_ + i;
                // Symbols are packed symbol_bits_ bits each, from bit 7 down. Example: with 2
                // bits, symbol 5 comes from bits 5 and 4 of the stream's byte 1. A 1-symbol
                // alphabet needs 0 bits, so every symbol reads as 0.
                unit_ = (unit_ << 1) | (((body[data_stream_ + at / 8] << (at % 8)) & 0x80) >> 7);
            }
        }
        if (unit_ >= data_alphabet_ || data_pulses_ == 0) {
            ++index_;  // A symbol not in the table has no pulses.
            return;
        }
        const std::size_t symbol =
            data_table_ + std::size_t{unit_} * (1 + 2 * std::size_t{data_pulses_});
        const std::uint32_t length = word(body, symbol + 1 + std::size_t{2} * in_unit_);
        if (in_unit_ == 0 || length > 0)
            pulse = {length, in_unit_ == 0 ? symbol_action(body[symbol]) : PulseAction::TOGGLE};
        ++in_unit_;
        if (in_unit_ >= data_pulses_ || word(body, symbol + 1 + std::size_t{2} * in_unit_) == 0) {
            in_unit_ = 0;
            ++index_;
        }
        return;
    }
    // Any other phase plays the pause, which ends the block.
    pause_pulse(pulse);
}

}  // namespace mirva::machine
