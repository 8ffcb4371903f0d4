// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/tape.h"

#include <cassert>
#include <string_view>

namespace mirva::machine {

namespace {

// The ROM's loader tells a 0 bit from a 1 bit by the time of both pulses against one
// threshold, about 2400 T-states, and gives up on a pulse of about 2700; it looks for a
// pilot of 256 pairs of pulses before it waits for the sync. Timings within an eighth of the
// ROM's own read the same in it.
inline constexpr unsigned ROM_TOLERANCE_EIGHTHS = 1;
// The least pilot length, in pulses, that near_rom_timings and pzx_rom_pilot accept before they
// mark a block as one the ROM's loader reads as it is.
inline constexpr std::uint32_t MIN_ROM_PILOT_PULSES = 600;

// Reads width bytes at at as a little-endian unsigned value: the loop starts at the highest byte
// and shifts each earlier byte in below it, so bytes 0x34 0x12 with width 2 give 0x1234. A width
// above 4 would shift the first bytes out of the 32 bits. Nothing is bounds-checked here; the
// reader's checks on Tape keep at + width within the bytes.
std::uint32_t field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

// The margin is an eighth of the target, rounded down, and both ends count: for 2168 the margin is
// 271, so 1897 to 2439 pass.
bool near(std::uint32_t value, std::uint32_t target) {
    const std::uint32_t margin = target * ROM_TOLERANCE_EIGHTHS / 8;
    return value + margin >= target && value <= target + margin;
}

// A data block's last byte plays last_byte_bits of its bits: 0 leaves the byte out, more than
// 8 plays all 8.
void set_last_byte_bits(TapeBlock& block, std::uint8_t bits) {
    // Dropping the last byte makes the byte before it the last one, played in full. An empty body
    // has no byte to drop, so 0 only becomes 8. Examples: 3 keeps bits 7-5 of the last byte, 9
    // plays all 8.
    if (bits == 0 && !block.body.empty()) {
        block.body = block.body.first(block.body.size() - 1);
        bits = 8;
    }
    block.last_byte_bits = bits == 0 || bits > 8 ? 8 : bits;
}

// A block at the ROM's own timings. The flag byte decides the pilot length, and an empty block
// counts as a header. A pause of 1000 ms becomes 3,500,000 T-states. Because the timings are the
// ROM's exactly, rom_timings comes out true for any block with at least one byte.
TapeBlock rom_block(std::span<const std::uint8_t> data, std::uint64_t pause_ms) {
    TapeBlock block;
    block.kind = BlockKind::DATA;
    block.has_pilot = true;
    block.pilot_pulse = ROM_PILOT_PULSE;
    block.sync1_pulse = ROM_SYNC1_PULSE;
    block.sync2_pulse = ROM_SYNC2_PULSE;
    block.zero_pulse = ROM_ZERO_PULSE;
    block.one_pulse = ROM_ONE_PULSE;
    const bool header = data.empty() || data[0] < 0x80;
    block.pilot_pulses = header ? ROM_HEADER_PILOT_PULSES : ROM_DATA_PILOT_PULSES;
    block.pause_tstates = pause_ms * TSTATES_PER_MS;
    block.body = data;
    block.rom_timings = near_rom_timings(block);
    return block;
}

// Reads a 16-bit word as two's complement: 0xFFFF gives -1 and 0x8000 gives -32768.
std::int32_t signed_offset(std::uint32_t word) {
    return word >= 0x8000 ? static_cast<std::int32_t>(word) - 0x10000
                          : static_cast<std::int32_t>(word);
}

// at is the block's ID byte. Any ID not handled below comes back as a SILENT block with every
// other field at its default.
TapeBlock tzx_block(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint8_t id = bytes[at];
    const std::size_t f = at + 1;  // The fields after the ID.
    TapeBlock block;
    switch (id) {
        case 0x10:
            // Fields after the ID: the pause in ms (2 bytes), the data length (2 bytes), then the
            // data.
            return rom_block(bytes.subspan(f + 4, field(bytes, f + 2, 2)), field(bytes, f, 2));
        case 0x11:
        case 0x14: {
            // A turbo block (0x11) first gives its pilot, sync1 and sync2 lengths in 6 bytes and
            // its pilot count at f + 10. A pure data block (0x14) starts at the zero and one
            // lengths. After those come the used bits of the last byte, the pause (2 bytes), the
            // length (3 bytes) and the data.
            const bool turbo = id == 0x11;
            const std::size_t timings = turbo ? f + 6 : f;
            block.kind = BlockKind::DATA;
            block.has_pilot = turbo;
            if (turbo) {
                block.pilot_pulse = static_cast<std::uint16_t>(field(bytes, f, 2));
                block.sync1_pulse = static_cast<std::uint16_t>(field(bytes, f + 2, 2));
                block.sync2_pulse = static_cast<std::uint16_t>(field(bytes, f + 4, 2));
                block.pilot_pulses = field(bytes, f + 10, 2);
            }
            block.zero_pulse = static_cast<std::uint16_t>(field(bytes, timings, 2));
            block.one_pulse = static_cast<std::uint16_t>(field(bytes, timings + 2, 2));
            const std::size_t last = turbo ? f + 12 : f + 4;
            block.pause_tstates = std::uint64_t{field(bytes, last + 1, 2)} * TSTATES_PER_MS;
            block.body = bytes.subspan(last + 6, field(bytes, last + 3, 3));
            // The body must be set first, because set_last_byte_bits may shorten it by a byte.
            set_last_byte_bits(block, bytes[last]);
            // A 0x14 block has no pilot, so near_rom_timings is always false for it.
            block.rom_timings = near_rom_timings(block);
            return block;
        }
        case 0x12:
            block.kind = BlockKind::PURE_TONE;
            block.pilot_pulse = static_cast<std::uint16_t>(field(bytes, f, 2));
            block.pilot_pulses = field(bytes, f + 2, 2);
            return block;
        case 0x13:
            block.kind = BlockKind::PULSES;
            // One count byte, then that many 16-bit pulse lengths.
            block.body = bytes.subspan(f + 1, std::size_t{2} * bytes[f]);
            return block;
        case 0x15:
            block.kind = BlockKind::DIRECT_RECORDING;
            // The sample length in T-states is kept in pilot_pulse. It is followed by the pause,
            // the used bits of the last byte at f + 4, a 3-byte length and the samples at f + 8.
            block.pilot_pulse = static_cast<std::uint16_t>(field(bytes, f, 2));
            block.pause_tstates = std::uint64_t{field(bytes, f + 2, 2)} * TSTATES_PER_MS;
            block.body = bytes.subspan(f + 8, field(bytes, f + 5, 3));
            set_last_byte_bits(block, bytes[f + 4]);
            return block;
        case 0x18:
            block.kind = BlockKind::CSW;
            // The block length (4 bytes) comes first, and the pause follows it.
            block.pause_tstates = std::uint64_t{field(bytes, f + 4, 2)} * TSTATES_PER_MS;
            block.sample_rate = field(bytes, f + 6, 3);
            // The compression byte equals 2 only for Z-RLE; any other value is read as RLE.
            block.compressed = bytes[f + 9] == 2;
            // The body skips the CSW_FIELDS_BYTES of fields counted from f + 4, and takes the
            // block length less those fields.
            block.body =
                bytes.subspan(f + 4 + CSW_FIELDS_BYTES, field(bytes, f, 4) - CSW_FIELDS_BYTES);
            return block;
        case 0x19:
            block.kind = BlockKind::GENERALIZED;
            block.pause_tstates = std::uint64_t{field(bytes, f + 4, 2)} * TSTATES_PER_MS;
            // The 4-byte block length counts the 2-byte pause, so the body is 2 bytes shorter than
            // the length and begins after the pause.
            block.body = bytes.subspan(f + 6, field(bytes, f, 4) - 2);
            return block;
        case 0x20:
            block.pause_tstates = std::uint64_t{field(bytes, f, 2)} * TSTATES_PER_MS;
            // A pause of zero length stops the tape.
            block.kind = block.pause_tstates == 0 ? BlockKind::STOP : BlockKind::PAUSE;
            return block;
        case 0x23:
            block.kind = BlockKind::JUMP;
            block.offset = signed_offset(field(bytes, f, 2));
            return block;
        case 0x24:
            block.kind = BlockKind::LOOP_START;
            block.count = field(bytes, f, 2);
            return block;
        case 0x25:
            block.kind = BlockKind::LOOP_END;
            return block;
        case 0x26:
            block.kind = BlockKind::CALL;
            block.count = field(bytes, f, 2);
            // After the count come that many signed 16-bit offsets. TapePosition::leave reads them
            // from the body.
            block.body = bytes.subspan(f + 2, std::size_t{2} * block.count);
            return block;
        case 0x27:
            block.kind = BlockKind::RETURN;
            return block;
        case 0x28:
            // A select without a choice is passed over.
            if (bytes[f + 2] > 0) {
                block.kind = BlockKind::SELECT;
                // Only the first choice's offset is read, at f + 3, after the block length and the
                // choice count. Any text that follows is not read.
                block.offset = signed_offset(field(bytes, f + 3, 2));
            }
            return block;
        case 0x2A:
            block.kind = BlockKind::STOP_48K;
            return block;
        case 0x2B:
            block.kind = BlockKind::SIGNAL_LEVEL;
            // The level byte comes after a 4-byte block length.
            block.level = bytes[f + 4] != 0;
            return block;
        default:
            return block;
    }
}

// Compares the tag's characters with the bytes at at. The bytes are not bounds-checked, so at plus
// the tag's size must lie within them.
bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (bytes[at + i] != static_cast<std::uint8_t>(tag[i]))
            return false;
    }
    return true;
}

// Reads the PULS entry at at: a repeat count above 0x8000 first, a length of 0x8000 or more
// in two words. False when the body ends first.
bool pzx_pulse_entry(std::span<const std::uint8_t> body, std::size_t& at, std::uint32_t& count,
                     std::uint32_t& length) {
    // Comparing the bytes left in the body, rather than at + 2, cannot overflow as long as at is
    // at most the body's size.
    if (body.size() - at < 2)
        return false;
    std::uint32_t value = field(body, at, 2);
    at += 2;
    count = 1;
    // 0x8000 itself is not a count; it is read as a long length whose high part is 0. Example:
    // 0x8003 then 0x0870 is 3 pulses of 0x870 T-states.
    if (value > 0x8000) {
        count = value & 0x7FFF;
        if (body.size() - at < 2)
            return false;
        value = field(body, at, 2);
        at += 2;
    }
    if (value >= 0x8000) {
        if (body.size() - at < 2)
            return false;
        // Example: 0x8001 then 0x0000 gives a length of 65536.
        value = ((value & 0x7FFF) << 16) | field(body, at, 2);
        at += 2;
    }
    length = value;
    return true;
}

// Whether a PULS body is a ROM pilot and its two sync pulses, and nothing more; sets the pilot
// pulses' count.
bool pzx_rom_pilot(std::span<const std::uint8_t> body, std::uint32_t& pilot_pulses) {
    std::size_t at = 0;
    std::uint32_t count = 0, length = 0;
    if (!pzx_pulse_entry(body, at, count, length) || !near(length, ROM_PILOT_PULSE) ||
        count < MIN_ROM_PILOT_PULSES)
        return false;
    // This is set before the sync pulses are checked, so it may also be written when the function
    // returns false.
    pilot_pulses = count;
    for (std::uint16_t sync : {ROM_SYNC1_PULSE, ROM_SYNC2_PULSE}) {
        if (!pzx_pulse_entry(body, at, count, length) || count != 1 || !near(length, sync))
            return false;
    }
    // Anything after the second sync makes the block something other than a bare pilot.
    return at == body.size();
}

// Whether a bit's pulses are two of about the length.
bool two_pulses_near(std::span<const std::uint8_t> pulses, std::uint16_t length) {
    // A size of 4 bytes means exactly two 16-bit pulses.
    return pulses.size() == 4 && near(field(pulses, 0, 2), length) &&
           near(field(pulses, 2, 2), length);
}

// A PZX block is a 4-byte tag, a 4-byte body size and then the body. A tag not matched below gives
// a SILENT block.
TapeBlock pzx_block(std::span<const std::uint8_t> bytes, std::size_t at) {
    const auto body = bytes.subspan(at + 8, field(bytes, at + 4, 4));
    TapeBlock block;
    if (tag_is(bytes, at, "PULS")) {
        block.kind = BlockKind::PZX_PULSES;
        block.body = body;
        block.rom_timings = pzx_rom_pilot(body, block.pilot_pulses);
    } else if (tag_is(bytes, at, "DATA")) {
        // Bit count (bit 31: the first pulse's level), tail, pulse counts, pulses, data.
        const std::uint32_t bits = field(body, 0, 4);
        block.kind = BlockKind::PZX_DATA;
        block.level = (bits & 0x8000'0000) != 0;
        block.bit_count = bits & 0x7FFF'FFFF;
        // A partial last byte keeps bit_count % 8 of its bits; for example, 13 bits play 5 bits of
        // their second byte.
        block.last_byte_bits =
            static_cast<std::uint8_t>(block.bit_count % 8 == 0 ? 8 : block.bit_count % 8);
        block.pilot_pulse = static_cast<std::uint16_t>(field(body, 4, 2));
        // Bytes 6 and 7 hold the number of pulses in a 0 bit and in a 1 bit; each pulse takes 2
        // bytes.
        const std::size_t zero_bytes = std::size_t{2} * body[6];
        const std::size_t one_bytes = std::size_t{2} * body[7];
        block.zero_pulses = body.subspan(8, zero_bytes);
        block.one_pulses = body.subspan(8 + zero_bytes, one_bytes);
        // The data is rounded up to whole bytes: 13 bits take 2 bytes.
        block.body = body.subspan(8 + zero_bytes + one_bytes, (block.bit_count + 7) / 8);
        block.rom_timings = block.bit_count > 0 && block.bit_count % 8 == 0 &&
                            two_pulses_near(block.zero_pulses, ROM_ZERO_PULSE) &&
                            two_pulses_near(block.one_pulses, ROM_ONE_PULSE);
    } else if (tag_is(bytes, at, "PAUS")) {
        // The length, bit 31 the level held; a pause of no length is passed over.
        const std::uint32_t pause = field(body, 0, 4);
        block.pause_tstates = pause & 0x7FFF'FFFF;
        block.level = (pause & 0x8000'0000) != 0;
        block.holds_level = true;
        block.kind = block.pause_tstates == 0 ? BlockKind::SILENT : BlockKind::PAUSE;
    } else if (tag_is(bytes, at, "STOP")) {
        // A flags word of 1 stops only a 48K machine. A body shorter than 2 bytes is read as a
        // plain stop.
        const bool only_48k = body.size() >= 2 && field(body, 0, 2) == 1;
        block.kind = only_48k ? BlockKind::STOP_48K : BlockKind::STOP;
    }
    return block;
}

}  // namespace

bool near_rom_timings(const TapeBlock& block) {
    // A partial last byte or a pilot of fewer than MIN_ROM_PILOT_PULSES rules the block out, even
    // when every pulse length is near the ROM's.
    return block.kind == BlockKind::DATA && block.has_pilot && !block.body.empty() &&
           block.last_byte_bits == 8 && block.pilot_pulses >= MIN_ROM_PILOT_PULSES &&
           near(block.pilot_pulse, ROM_PILOT_PULSE) && near(block.sync1_pulse, ROM_SYNC1_PULSE) &&
           near(block.sync2_pulse, ROM_SYNC2_PULSE) && near(block.zero_pulse, ROM_ZERO_PULSE) &&
           near(block.one_pulse, ROM_ONE_PULSE);
}

TapeBlock block_at(const Tape& tape, std::size_t index) {
    const std::span<const std::uint8_t> bytes = tape.bytes;
    // Each block is decoded afresh on every call. Nothing here checks index against block_offsets.
    const std::size_t at = tape.block_offsets[index];
    switch (tape.format) {
        case TapeFormat::TAP:
            // A TAP block is a 2-byte length followed by that many bytes, and each one gets the
            // same TAP_PAUSE_MS after it.
            return rom_block(bytes.subspan(at + 2, field(bytes, at, 2)), TAP_PAUSE_MS);
        case TapeFormat::TZX:
            return tzx_block(bytes, at);
        case TapeFormat::PZX:
            return pzx_block(bytes, at);
    }
    // Reached only for a format value outside the enum; in a build without asserts an empty SILENT
    // block is returned.
    assert(false);
    return {};
}

}  // namespace mirva::machine
