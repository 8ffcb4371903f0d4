// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/tape_signal.h"

#include <gtest/gtest.h>

#include <chrono>

#include "machine/tape.h"
#include "support/tape_sounds.h"

namespace mirva::testing {
namespace {

using machine::TapeFormat;
using machine::TapeSignal;

// A bound that only a tape played without end would reach, on any machine and under the
// sanitizers; how fast tapes are answered is measured by the benchmarks.
constexpr auto HANG = std::chrono::seconds(30);

// Builds a TZX file by appending each block, in the order given, after the file's header.
Bytes tzx(std::initializer_list<Bytes> blocks) {
    Bytes file = tzx_header();
    for (const Bytes& block : blocks)
        file = file + block;
    return file;
}

// A TAP block is its data prefixed with the data's length as two little-endian bytes; HEADER, for
// example, becomes 19 followed by its 19 bytes.
Bytes tap_block(const Bytes& data) {
    return little_endian_bytes(data.size(), 2) + data;
}

// A header as the ROM saves one, and a data block of count bytes.
const Bytes HEADER = Bytes{0x00, 0x03} + Bytes(10, 'n') + Bytes{4, 0, 0, 0x80, 0, 0, 0x07};
// The first byte, 0xFF, is the flag, so the result holds count + 1 bytes in all: data_block(20)
// gives 0xFF followed by twenty 0x5A.
Bytes data_block(std::size_t count) {
    Bytes data(count + 1, 0x5A);
    data[0] = 0xFF;
    return data;
}

// Where the tape ends when played in real time, edge after edge.
std::uint64_t played_length(const machine::Tape& tape) {
    // Each call asks for the edge after the one just found, so the loop plays the whole tape in
    // order, and halt_time then tells where it stopped; the TakeRomBlock tests compare against
    // this.
    TapeSignal signal(tape);
    std::uint64_t now = 0;
    for (std::uint64_t edge = 0; (edge = signal.next_edge(now)) != TapeSignal::NO_EDGE;)
        now = edge;
    return signal.halt_time();
}

// Three tone pulses of 500 T-states, a stop-on-48K block, then pulses of 300 and 400.
TEST(TapeSignal, StopsAtAStopIn48kBlockOnlyOn48k) {
    const machine::Tape tape = tape_of(
        TapeFormat::TZX, tzx({tzx_pure_tone(500, 3), tzx_stop_48k(), tzx_pulses({300, 400})}));
    for (bool is_48k : {true, false}) {
        SCOPED_TRACE(is_48k);
        TapeSignal signal(tape);
        signal.set_48k(is_48k);
        EXPECT_EQ(signal.next_edge(0), 500u);
        EXPECT_EQ(signal.next_edge(500), 1000u);
        if (is_48k) {
            // The tone's third pulse would end at 1500, but the stop halts the tape there, so no
            // edge is given and 1500 is the halt time.
            EXPECT_EQ(signal.next_edge(1000), TapeSignal::NO_EDGE);
            EXPECT_EQ(signal.halt_time(), 1500u);
            // The stop takes hold only once the level has been asked at its time, 1500.
            EXPECT_FALSE(signal.stopped());  // Not yet at 1499.
            EXPECT_TRUE(signal.level(1499));
            EXPECT_TRUE(signal.level(1500));
            EXPECT_TRUE(signal.stopped());
            EXPECT_EQ(signal.next_edge(9000), TapeSignal::NO_EDGE);
            // Playing again from 10 000, the first pulse of 300 ends at 10 300.
            signal.play(10'000);
            EXPECT_FALSE(signal.stopped());
            EXPECT_FALSE(signal.level(10'000));  // The pulse that follows changes the level.
            EXPECT_EQ(signal.next_edge(10'000), 10'300u);
        } else {
            // On a 128K the stop block is skipped: the tone ends at 1500, and the 300 pulse after
            // it ends at 1800.
            EXPECT_EQ(signal.next_edge(1000), 1500u);
            EXPECT_EQ(signal.next_edge(1500), 1800u);
        }
        // Past the last pulse there are no edges; once the level has been read there, the tape
        // counts as ended, and ended is a different state from stopped.
        EXPECT_EQ(signal.next_edge(20'000), TapeSignal::NO_EDGE);
        (void)signal.level(20'000);
        EXPECT_TRUE(signal.ended());
        EXPECT_FALSE(signal.stopped());
    }
}

// Tapes that go round without sound, or with too little, end the deck within milliseconds.
TEST(TapeSignal, EndsTapesThatGoRoundWithoutSound) {
    const struct {
        const char* name;
        Bytes tape;
    } cases[] = {
        {"jump to itself", tzx({tzx_pure_tone(500, 2), tzx_jump(0)})},
        {"jump back over silence", tzx({tzx_group("g"), tzx_text("t"), tzx_jump(-2)})},
        {"loops of loops",
         tzx({tzx_loop(65535), tzx_loop(65535), tzx_group_end(), tzx_loop_end(), tzx_jump(-3)})},
        {"call to itself", tzx({tzx_call({0})})},
        {"select of itself", tzx({tzx_pulses({100}), tzx_select({0})})},
        {"calls that return into calls", tzx({tzx_call({1, 1}), tzx_return(), tzx_jump(-2)})},
    };
    // Stepping from edge to edge must reach NO_EDGE, and within HANG, even though each of these
    // tapes jumps, loops or calls back into itself.
    for (const auto& tape_case : cases) {
        SCOPED_TRACE(tape_case.name);
        const auto start = std::chrono::steady_clock::now();
        const machine::Tape tape = tape_of(TapeFormat::TZX, tape_case.tape);
        TapeSignal signal(tape);
        std::uint64_t now = 0;
        for (std::uint64_t edge = 0; (edge = signal.next_edge(now)) != TapeSignal::NO_EDGE;)
            now = edge;
        (void)signal.level(signal.halt_time());
        EXPECT_TRUE(signal.ended());
        EXPECT_LT(std::chrono::steady_clock::now() - start, HANG);
    }
}

// A single generalized block whose symbol leaves the level as it is; the jump of -1 repeats that
// block without end, so no real edge ever comes.
TEST(TapeSignal, AnswersOnAnEndlessStretchWithoutEdges) {
    // Pulses that keep the level, 65535 x 65535 T-states of them, played over and over.
    const machine::Tape tape = tape_of(
        TapeFormat::TZX,
        tzx({tzx_generalized(0, {{1, {65535}}}, {{0, 65535}}, {{0, {1}}}, 0, {}), tzx_jump(-1)}));
    TapeSignal signal(tape);
    const bool level = signal.level(0);
    // With no edge to give, next_edge still answers with a time later than the one asked, at which
    // the level is unchanged, so a caller can go on without the tape ending.
    const std::uint64_t reached = signal.next_edge(0);
    ASSERT_NE(reached, TapeSignal::NO_EDGE);
    EXPECT_GT(reached, 0u);
    EXPECT_EQ(signal.level(reached), level);
    // Each further call moves on past the time last given, so stepping keeps making progress.
    EXPECT_GT(signal.next_edge(reached), reached);
}

TEST(TapeSignal, EndsOnAMillionBlocksWithoutSound) {
    const auto start = std::chrono::steady_clock::now();
    // A tone of three 700 T-state pulses, then 999 990 bytes between it and a closing tone of four
    // 7 T-state pulses.
    Bytes file = tzx_header() + tzx_pure_tone(700, 3) + Bytes(999'990, 0x22) + tzx_pure_tone(7, 4);
    const machine::Tape tape = tape_of(TapeFormat::TZX, file);
    TapeSignal signal(tape);
    EXPECT_EQ(signal.next_edge(0), 700u);
    EXPECT_EQ(signal.next_edge(700), 1400u);
    // Past the pulses looked at in one call, the time reached is answered: nothing changes.
    std::uint64_t now = 1400;
    // Every time given after 1400 keeps the level high, and the loop still ends at NO_EDGE within
    // HANG.
    for (std::uint64_t edge = 0; (edge = signal.next_edge(now)) != TapeSignal::NO_EDGE;) {
        EXPECT_TRUE(signal.level(edge));
        now = edge;
    }
    (void)signal.level(signal.halt_time());
    EXPECT_TRUE(signal.ended());
    EXPECT_LT(std::chrono::steady_clock::now() - start, HANG);
}

TEST(TapeSignal, PlaysLongBlocksAsTheyGo) {
    // A tone of 4 294 836 225 T-states, then a pulse of one.
    const machine::Tape tape =
        tape_of(TapeFormat::TZX, tzx({tzx_pure_tone(65535, 65535), tzx_pulses({1, 1})}));
    TapeSignal signal(tape);
    EXPECT_EQ(signal.next_edge(0), 65535u);
    // Asked from the start of the tone's last pulse, the next edge is the end of the tone; the
    // pulse of 1 that follows gives an edge one T-state later.
    EXPECT_EQ(signal.next_edge(std::uint64_t{65535} * 65534), std::uint64_t{65535} * 65535);
    EXPECT_EQ(signal.next_edge(std::uint64_t{65535} * 65535), std::uint64_t{65535} * 65535 + 1);
}

TEST(TakeRomBlock, GivesEachBlockAndLeavesTheTapeWherePlayingItWould) {
    const Bytes file = tap_block(HEADER) + tap_block(data_block(300));
    const machine::Tape tape = tape_of(TapeFormat::TAP, file);
    TapeSignal signal(tape);
    // Taking a block ignores the time asked if the tape has not yet reached it: the header first,
    // then the 301-byte data block.
    EXPECT_EQ(signal.take_rom_block(0), HEADER);
    EXPECT_FALSE(signal.ended());
    // Asked before the tape has got there: the next block is still the data.
    EXPECT_EQ(signal.take_rom_block(10), data_block(300));
    EXPECT_EQ(signal.take_rom_block(20), std::nullopt);
    EXPECT_TRUE(signal.ended());
    // Taking every block leaves the tape's halt time where playing the tape edge by edge would
    // leave it.
    EXPECT_EQ(signal.halt_time(), played_length(tape));
}

TEST(TakeRomBlock, TakesABlockInItsPilotOrAfterSilence) {
    const Bytes rom = data_block(20);
    // A ROM-speed PZX block: 3223 pilot pulses of 2168, sync pulses of 667 and 735, 8 × 21 bits of
    // two-pulse symbols, and a 945 tail.
    const Bytes pzx_rom = pzx_header() + pzx_pulses({{3223, 2168}, {1, 667}, {1, 735}}) +
                          pzx_data(false, 8 * 21, 945, {855, 855}, {1710, 1710}, rom) +
                          pzx_pause(3'500'000, false);
    const struct {
        const char* name;
        TapeFormat format;
        Bytes tape;
        std::uint64_t now;
    } cases[] = {
        {"in the pilot", TapeFormat::TZX, tzx({tzx_rom_block(rom, 100)}), 5 * 2168 + 3},
        {"after silent blocks and a pause", TapeFormat::TZX,
         tzx({tzx_group("g"), tzx_pause(20), tzx_text("t"), tzx_level(true),
              tzx_rom_block(rom, 0)}),
         0},
        {"in the pause after a block", TapeFormat::TZX,
         tzx({tzx_pure_tone(100, 1), tzx_pause(50), tzx_rom_block(rom, 7)}), 3000},
        {"turbo at the ROM's speed", TapeFormat::TZX,
         tzx({tzx_turbo({2200, 650, 760, 880, 1650, 3000}, 8, 10, rom)}), 0},
        {"PZX pulses and data", TapeFormat::PZX, pzx_rom, 0},
        {"PZX in the pilot", TapeFormat::PZX, pzx_rom, 100 * 2168 + 1},
    };
    for (const auto& tape_case : cases) {
        SCOPED_TRACE(tape_case.name);
        const machine::Tape tape = tape_of(tape_case.format, tape_case.tape);
        TapeSignal signal(tape);
        (void)signal.level(tape_case.now);
        EXPECT_EQ(signal.take_rom_block(tape_case.now), rom);
        EXPECT_TRUE(signal.ended());
        EXPECT_EQ(signal.halt_time(), played_length(tape));
    }
}

TEST(TakeRomBlock, LeavesOtherSoundsToBePlayed) {
    const Bytes rom = data_block(20);
    const struct {
        const char* name;
        Bytes tape;
        std::uint64_t now;
    } cases[] = {
        {"past the pilot", tzx({tzx_rom_block(rom, 100)}), 3223 * 2168 + 5000},
        {"turbo too fast", tzx({tzx_turbo({2168, 667, 735, 600, 1200, 3000}, 8, 10, rom)}), 0},
        {"short pilot", tzx({tzx_turbo({2168, 667, 735, 855, 1710, 100}, 8, 10, rom)}), 0},
        {"pure data", tzx({tzx_pure_data(855, 1710, 8, 10, rom)}), 0},
        {"a tone first", tzx({tzx_pure_tone(2168, 10), tzx_rom_block(rom, 0)}), 0},
        {"a stop first", tzx({tzx_pause(0), tzx_rom_block(rom, 0)}), 0},
        {"PZX data of other pulses",
         pzx_header() + pzx_pulses({{3223, 2168}, {1, 667}, {1, 735}}) +
             pzx_data(false, 8 * 21, 945, {855, 855, 855}, {1710, 1710}, rom),
         0},
    };
    for (const auto& tape_case : cases) {
        SCOPED_TRACE(tape_case.name);
        // A PZX file is recognised by its first byte, 'P'.
        const TapeFormat format = tape_case.tape[0] == 'P' ? TapeFormat::PZX : TapeFormat::TZX;
        const machine::Tape tape = tape_of(format, tape_case.tape);
        TapeSignal signal(tape);
        (void)signal.level(tape_case.now);
        EXPECT_EQ(signal.take_rom_block(tape_case.now), std::nullopt);
        // The tape plays on as if nothing had been asked.
        TapeSignal untouched(tape);
        (void)untouched.level(tape_case.now);
        // A fresh signal that only had its level read is compared for 50 edges, so a declined take
        // must change neither the edges nor the levels.
        for (std::uint64_t now = tape_case.now, i = 0; i < 50; ++i) {
            const std::uint64_t edge = signal.next_edge(now);
            ASSERT_EQ(edge, untouched.next_edge(now));
            if (edge == TapeSignal::NO_EDGE)
                break;
            ASSERT_EQ(signal.level(edge), untouched.level(edge));
            now = edge;
        }
    }
}

}  // namespace
}  // namespace mirva::testing
