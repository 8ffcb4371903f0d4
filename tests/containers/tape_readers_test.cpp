// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "containers/pzx.h"
#include "containers/tap.h"
#include "containers/tzx.h"
#include "machine/tape.h"
#include "support/expect_failure.h"
#include "support/tape_sounds.h"

namespace mirva::containers {
namespace {

using machine::BlockKind;
using machine::TapeFormat;
using testing::Bytes;
using testing::little_endian_bytes;
using testing::operator+;
using testing::tape_of;

// Every refusal below expects this one message, with the file named "tape", rather than a message
// about a missing screen.
const std::string READ_FAILURE = "Error leyendo del fichero tape";

// Puts the given blocks, in order, after the TZX header.
Bytes tzx(std::initializer_list<Bytes> blocks) {
    Bytes file = testing::tzx_header();
    for (const Bytes& block : blocks)
        file = file + block;
    return file;
}

TEST(ReadTzxTape, DecodesEachBlockFromItsFields) {
    const machine::Tape tape =
        tape_of(TapeFormat::TZX,
                tzx({testing::tzx_turbo({2100, 600, 700, 800, 1600, 700}, 0, 3, Bytes{0xFF, 1, 2}),
                     testing::tzx_rom_block(Bytes{0x00, 9}, 0),
                     testing::tzx_pure_data(300, 600, 3, 0, Bytes{1}), testing::tzx_pause(0),
                     testing::tzx_pause(5), testing::tzx_jump(-2), testing::tzx_select({-3, 4}),
                     testing::tzx_level(true), testing::tzx_text("x")}));
    // Each of the nine blocks, the text description included, takes one place, so block_at indexes
    // them in file order.
    ASSERT_EQ(tape.block_offsets.size(), 9u);
    const machine::TapeBlock turbo = machine::block_at(tape, 0);
    EXPECT_EQ(turbo.kind, BlockKind::DATA);
    // No bits of the last byte: the byte is left out, and the one before it is whole.
    EXPECT_EQ(Bytes(turbo.body.begin(), turbo.body.end()), (Bytes{0xFF, 1}));
    EXPECT_EQ(turbo.last_byte_bits, 8);
    // The turbo block's pause of 3 comes back multiplied by 3500, here 10500 T-states.
    EXPECT_EQ(turbo.pause_tstates, 3u * 3500);
    // The lengths 2100, 600, 700, 800 and 1600 and the pilot count of 700 all lie within the
    // bounds that the NearRomTimings cases draw.
    EXPECT_TRUE(turbo.rom_timings);
    const machine::TapeBlock header = machine::block_at(tape, 1);
    // A ROM block whose flag byte is 0x00 gets the header pilot count.
    EXPECT_EQ(header.pilot_pulses, machine::ROM_HEADER_PILOT_PULSES);
    EXPECT_TRUE(header.rom_timings);
    // A pure data block has no pilot tone, and its used-bits field of 3 passes through as
    // last_byte_bits.
    EXPECT_FALSE(machine::block_at(tape, 2).has_pilot);
    EXPECT_EQ(machine::block_at(tape, 2).last_byte_bits, 3);
    // A pause of 0 stops the tape, while a pause of 5 is a plain pause.
    EXPECT_EQ(machine::block_at(tape, 3).kind, BlockKind::STOP);
    EXPECT_EQ(machine::block_at(tape, 4).kind, BlockKind::PAUSE);
    EXPECT_EQ(machine::block_at(tape, 5).offset, -2);
    // Of the select block's offsets -3 and 4, the block keeps the first.
    EXPECT_EQ(machine::block_at(tape, 6).offset, -3);
    EXPECT_TRUE(machine::block_at(tape, 7).level);
    // A text description becomes a block that makes no sound.
    EXPECT_EQ(machine::block_at(tape, 8).kind, BlockKind::SILENT);
}

// The first row holds the ROM loader's own lengths, in order: pilot pulse, two sync pulses, zero
// bit, one bit, then the pilot's pulse count. The rows after put the edge near an eighth of each
// length. The pilot passes at 2168+270 and fails at 2168+272, the zero bit fails at +107, and the
// one bit fails at -214. The pilot count passes at 600 and fails at 599.
TEST(NearRomTimings, AcceptsWhatTheRomLoaderReads) {
    const struct {
        std::initializer_list<std::uint16_t> timings;
        bool rom;
    } cases[] = {
        {{2168, 667, 735, 855, 1710, 3223}, true},
        {{2168 + 270, 667 - 83, 735 + 91, 855 - 106, 1710 + 213, 600}, true},
        {{2168 + 272, 667, 735, 855, 1710, 3223}, false},
        {{2168, 667, 735, 855 + 107, 1710, 3223}, false},
        {{2168, 667, 735, 855, 1710 - 214, 3223}, false},
        {{2168, 667, 735, 855, 1710, 599}, false},
    };
    for (const auto& timing_case : cases) {
        const machine::Tape tape = tape_of(
            TapeFormat::TZX, tzx({testing::tzx_turbo(timing_case.timings, 8, 0, Bytes{1})}));
        EXPECT_EQ(machine::block_at(tape, 0).rom_timings, timing_case.rom)
            << *timing_case.timings.begin();
    }
}

TEST(ReadTzxTape, TellsWhetherTheTapeWants128k) {
    const struct {
        std::initializer_list<std::uint8_t> entries;
        bool wants_128k;
    } cases[] = {
        {{0, 1, 0}, false},          // Runs on a 48K.
        {{0, 3, 1, 0, 1, 0}, true},  // Uses the 128K's features.
        {{0, 4, 0}, false},          // Runs on a +2, without its features.
        {{0, 1, 3}, true},           // Does not run on a 48K.
        {{1, 3, 1}, false},          // Not a computer: a 128K sound chip.
    };
    // Entries come in threes: hardware type, ID and how the tape uses it. A type of 0 is a
    // computer, and a sound chip with ID 3 does not count.
    for (const auto& hardware_case : cases) {
        const machine::Tape tape =
            tape_of(TapeFormat::TZX, tzx({testing::tzx_hardware(hardware_case.entries)}));
        EXPECT_EQ(tape.wants_128k, hardware_case.wants_128k);
    }
}

// Each case breaks one thing. The TAP cases end inside a block or inside a length. The CSW cases
// claim compression 3, or a block length of 9 that leaves the fixed fields one byte short. The
// select and signal level cases claim empty bodies. The last case holds one group end more than
// MAX_TAPE_BLOCKS.
TEST(ReadTapes, RefuseBlocksThatDoNotHoldTogether) {
    const Bytes csw_fields = Bytes{0, 0} + little_endian_bytes(44100, 3);
    const struct {
        const char* name;
        TapeFormat format;
        Bytes file;
    } cases[] = {
        {"TAP block cut short", TapeFormat::TAP, Bytes{3, 0, 0xFF, 1}},
        {"TAP length cut short", TapeFormat::TAP, Bytes{1, 0, 0xFF, 1}},
        {"TZX signature", TapeFormat::TZX, Bytes{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1B, 1, 0}},
        {"TZX 4 GiB block", TapeFormat::TZX, tzx({Bytes{0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0}})},
        {"CSW compression", TapeFormat::TZX,
         tzx({Bytes{0x18, 10, 0, 0, 0} + csw_fields + Bytes{3, 0, 0, 0, 0}})},
        {"CSW sample rate", TapeFormat::TZX, tzx({testing::tzx_csw(0, 0, 1, 1, Bytes{5})})},
        {"CSW fields", TapeFormat::TZX,
         tzx({Bytes{0x18, 9, 0, 0, 0} + csw_fields + Bytes{1, 0, 0, 0}})},
        {"generalized pilot symbol", TapeFormat::TZX,
         tzx({testing::tzx_generalized(0, {{0, {500}}}, {{1, 2}}, {}, 0, {})})},
        {"generalized data", TapeFormat::TZX,
         tzx({testing::tzx_generalized(0, {}, {}, {{0, {1}}, {0, {2}}}, 17, Bytes{1, 2})})},
        {"select", TapeFormat::TZX, tzx({Bytes{0x28, 0, 0}})},
        {"signal level", TapeFormat::TZX, tzx({Bytes{0x2B, 0, 0, 0, 0}})},
        {"PZX header", TapeFormat::PZX, testing::pzx_block("PZXT", Bytes{2, 0})},
        {"PZX data", TapeFormat::PZX,
         testing::pzx_header() +
             testing::pzx_block("DATA", little_endian_bytes(9, 4) + Bytes{0, 0, 1, 0, 1, 2, 3})},
        {"PZX pause", TapeFormat::PZX,
         testing::pzx_header() + testing::pzx_block("PAUS", Bytes{1, 2})},
        {"more blocks than a tape has", TapeFormat::TZX,
         testing::tzx_header() + Bytes(MAX_TAPE_BLOCKS + 1, 0x22)},
    };
    for (const auto& failure_case : cases) {
        SCOPED_TRACE(failure_case.name);
        EXPECT_FAILURE((void)tape_of(failure_case.format, failure_case.file), READ_FAILURE);
    }
}

}  // namespace
}  // namespace mirva::containers
