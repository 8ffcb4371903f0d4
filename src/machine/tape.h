// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mirva::machine {

/// How the bytes of a tape are laid out: every block is found again from its offset.
enum class TapeFormat : std::uint8_t { TAP, TZX, PZX };

/// A tape's blocks as its reader found them. The file's bytes are kept whole and each block is
/// decoded from them when it is played (block_at), so that a long block costs nothing until
/// then and a tape of many blocks costs four bytes a block. The reader has checked that every
/// block's fields and body lie within the bytes.
struct Tape {
    TapeFormat format = TapeFormat::TAP;
    std::vector<std::uint8_t> bytes;
    /// Where each block starts in bytes: a TAP block's length, a TZX block's ID, a PZX tag.
    std::vector<std::uint32_t> block_offsets;
    /// Whether the tape says that it needs a 128K machine (a TZX hardware type block).
    bool wants_128k = false;
};

/// The largest tape file read: tapes of sampled sound are a few megabytes.
inline constexpr std::uint64_t MAX_TAPE_FILE_BYTES = std::uint64_t{64} << 20;

/// The ROM's own timings, in T-states of a 3.5 MHz Spectrum.
inline constexpr std::uint16_t ROM_PILOT_PULSE = 2168;
inline constexpr std::uint16_t ROM_SYNC1_PULSE = 667;
inline constexpr std::uint16_t ROM_SYNC2_PULSE = 735;
inline constexpr std::uint16_t ROM_ZERO_PULSE = 855;
inline constexpr std::uint16_t ROM_ONE_PULSE = 1710;
/// Pilot pulses before a header (flag byte below 128) and before any other block.
inline constexpr std::uint16_t ROM_HEADER_PILOT_PULSES = 8063;
inline constexpr std::uint16_t ROM_DATA_PILOT_PULSES = 3223;
/// A TAP block is followed by a second of silence.
inline constexpr std::uint32_t TAP_PAUSE_MS = 1000;
inline constexpr std::uint32_t TSTATES_PER_MS = 3500;

/// What a block does when played.
enum class BlockKind : std::uint8_t {
    SILENT,            // Text, groups, archive and hardware information, glue, browse points.
    DATA,              // TAP, TZX 0x10, 0x11, 0x14: pilot, syncs, bits of two equal pulses.
    PURE_TONE,         // TZX 0x12.
    PULSES,            // TZX 0x13: up to 255 pulses of 16 bits.
    DIRECT_RECORDING,  // TZX 0x15: one sample a bit, the level of the bit.
    CSW,               // TZX 0x18: pulse lengths in samples, RLE or Z-RLE.
    GENERALIZED,       // TZX 0x19: pilot and data symbols of their own pulses.
    PAUSE,             // TZX 0x20 of a length, PZX PAUS.
    STOP,              // TZX 0x20 of length 0, PZX STOP.
    STOP_48K,          // TZX 0x2A, PZX STOP with bit 0 of its flags set.
    JUMP,              // TZX 0x23.
    LOOP_START,        // TZX 0x24.
    LOOP_END,          // TZX 0x25.
    CALL,              // TZX 0x26.
    RETURN,            // TZX 0x27.
    SELECT,            // TZX 0x28: its first choice is played.
    SIGNAL_LEVEL,      // TZX 0x2B.
    PZX_PULSES,        // PZX PULS: runs of pulses, the first one low.
    PZX_DATA,          // PZX DATA: bits of their own pulse sequences, then a tail pulse.
};

/// One block decoded: the fields its kind uses, the others left as they are.
struct TapeBlock {
    BlockKind kind = BlockKind::SILENT;
    /// DATA: whether a pilot tone and two sync pulses come before the bits (not in 0x14).
    bool has_pilot = false;
    /// DATA: whether the pilot, sync and bit pulses are near enough to the ROM's, with a pilot
    /// long enough, that the ROM's loader reads the block as it is. PZX_PULSES: whether the
    /// block is such a pilot (pilot_pulses of them) and two sync pulses, and nothing else;
    /// PZX_DATA: whether its bits are such bits, whole bytes of them.
    bool rom_timings = false;
    /// SIGNAL_LEVEL: the level asked for; PZX_DATA: the level of its first pulse; PAUSE of a
    /// PZX tape: the level held; false elsewhere.
    bool level = false;
    /// PAUSE: whether it holds a level of its own (PZX) rather than ending the last pulse.
    bool holds_level = false;
    /// DATA, DIRECT_RECORDING, PZX_DATA: the bits of the last byte played, 1 to 8, from bit 7.
    std::uint8_t last_byte_bits = 8;
    /// DATA: pulse lengths; PURE_TONE: pilot_pulse and pilot_pulses; DIRECT_RECORDING:
    /// pilot_pulse is the length of a sample; PZX_DATA: pilot_pulse is the tail pulse.
    std::uint16_t pilot_pulse = 0, sync1_pulse = 0, sync2_pulse = 0;
    std::uint16_t zero_pulse = 0, one_pulse = 0;
    std::uint32_t pilot_pulses = 0;
    /// The silence after DATA, DIRECT_RECORDING, CSW, GENERALIZED; the length of PAUSE.
    std::uint64_t pause_tstates = 0;
    /// JUMP, SELECT: the block played next, relative to this one; LOOP_START: the count.
    std::int32_t offset = 0;
    std::uint32_t count = 0;
    /// CSW: samples a second and whether the pulses are zlib-compressed (Z-RLE).
    std::uint32_t sample_rate = 0;
    bool compressed = false;
    /// DATA: the bytes, flag first; PULSES, CALL: 16-bit entries; DIRECT_RECORDING: samples;
    /// CSW: RLE pulses; GENERALIZED: the block after its pause; PZX_PULSES: the pulses;
    /// PZX_DATA: the data bytes.
    std::span<const std::uint8_t> body;
    /// PZX_DATA: the 16-bit pulses of a 0 bit and of a 1 bit.
    std::span<const std::uint8_t> zero_pulses, one_pulses;
    /// PZX_DATA: the number of bits.
    std::uint32_t bit_count = 0;
};

/// The block at index of tape (index < tape.block_offsets.size()), decoded from its bytes.
TapeBlock block_at(const Tape& tape, std::size_t index);

/// Whether the timings of a DATA block with a pilot are within what the ROM's loader accepts.
bool near_rom_timings(const TapeBlock& block);

/// The block lengths of TZX IDs 0x18 and 0x19 start with these fields, before any other check.
inline constexpr std::size_t CSW_FIELDS_BYTES = 2 + 3 + 1 + 4;
inline constexpr std::size_t GENERALIZED_FIELDS_BYTES = 2 + 4 + 1 + 1 + 4 + 1 + 1;

}  // namespace mirva::machine
