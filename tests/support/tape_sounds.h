// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "machine/tape.h"
#include "support/tape_blocks.h"

namespace mirva::testing {

/// TZX blocks of sound, each built from its fields as the format lays them out.
Bytes tzx_rom_block(const Bytes& data, std::uint16_t pause_ms);
/// ID 0x11: pilot, sync1, sync2, zero, one, pilot pulses, bits in the last byte, pause.
Bytes tzx_turbo(std::initializer_list<std::uint16_t> timings, std::uint8_t last_bits,
                std::uint16_t pause_ms, const Bytes& data);
Bytes tzx_pure_data(std::uint16_t zero, std::uint16_t one, std::uint8_t last_bits,
                    std::uint16_t pause_ms, const Bytes& data);
Bytes tzx_pure_tone(std::uint16_t pulse, std::uint16_t count);
Bytes tzx_pulses(std::initializer_list<std::uint16_t> pulses);
Bytes tzx_direct(std::uint16_t sample, std::uint16_t pause_ms, std::uint8_t last_bits,
                 const Bytes& samples);
/// ID 0x18: pause, sample rate, compression (1 RLE, 2 Z-RLE), the pulse count, the data.
Bytes tzx_csw(std::uint16_t pause_ms, std::uint32_t rate, std::uint8_t compression,
              std::uint32_t pulses, const Bytes& data);
/// A symbol of a generalized data block: its flags and its pulses (as many as the table's most).
struct Symbol {
    std::uint8_t flags;
    std::vector<std::uint16_t> pulses;
};
/// ID 0x19: the pilot symbols and their runs (symbol, count), the data symbols and the stream.
Bytes tzx_generalized(std::uint16_t pause_ms, const std::vector<Symbol>& pilot_symbols,
                      const std::vector<std::pair<std::uint8_t, std::uint16_t>>& runs,
                      const std::vector<Symbol>& data_symbols, std::uint32_t data_count,
                      const Bytes& stream);
Bytes tzx_pause(std::uint16_t ms);
Bytes tzx_group(std::string_view name);
Bytes tzx_group_end();
Bytes tzx_jump(std::int16_t offset);
Bytes tzx_loop(std::uint16_t count);
Bytes tzx_loop_end();
Bytes tzx_call(std::initializer_list<std::int16_t> offsets);
Bytes tzx_return();
Bytes tzx_select(std::initializer_list<std::int16_t> offsets);
Bytes tzx_stop_48k();
Bytes tzx_level(bool high);
Bytes tzx_text(std::string_view text);
Bytes tzx_hardware(std::initializer_list<std::uint8_t> entries);
Bytes tzx_glue();

/// PZX blocks: PULS of (count, length) entries, written in the shortest form that holds them;
/// DATA of its own bit pulses; PAUS; STOP; BRWS.
Bytes pzx_pulses(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries);
Bytes pzx_data(bool initial_high, std::uint32_t bit_count, std::uint16_t tail,
               std::initializer_list<std::uint16_t> zero, std::initializer_list<std::uint16_t> one,
               const Bytes& data);
Bytes pzx_pause(std::uint32_t tstates, bool high);
Bytes pzx_stop(bool only_48k);
Bytes pzx_browse(std::string_view text);

/// A tape read from bytes by the reader of its format.
machine::Tape tape_of(machine::TapeFormat format, const Bytes& bytes);

/// A level change of the tape signal: the T-state and the level from then on.
struct Edge {
    std::uint64_t time;
    bool level;
    bool operator==(const Edge&) const = default;
};

/// The level changes of a tape played by machine::TapeSignal from T-state 0, the deck started
/// again resume_after T-states after each stop, up to the end of the tape or max_edges.
std::vector<Edge> signal_edges(const machine::Tape& tape, bool is_48k,
                               std::uint64_t resume_after = 1'000'000,
                               std::size_t max_edges = 2'000'000);

}  // namespace mirva::testing
