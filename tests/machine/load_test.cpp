// SPDX-License-Identifier: GPL-3.0-or-later
// Tapes loaded on the Spectrum: the test tapes whose loaders of their own load, unscramble,
// piece together or draw their screens give the screens they must show; a load stops in time;
// and a loop that waits for an edge, moved on at once, leaves what running it leaves.
#include "machine/load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "base/byte_source.h"
#include "containers/tap.h"
#include "containers/tzx.h"
#include "machine/edge_wait.h"
#include "support/machine_roms.h"
#include "support/tap_file.h"

namespace mirva::machine {
namespace {

constexpr bool SANITIZED = MIRVA_SANITIZED != 0;  // An ASan and UBSan build.

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Tape tape_of(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    base::MemorySource source(bytes);
    return name.ends_with(".tap") ? containers::read_tap_tape(source, name)
                                  : containers::read_tzx_tape(source, name);
}

// Loads each tape, whose program ends in a blue border (red when a block failed its check) and
// waits, and checks the screen it leaves.
void expect_screens(std::initializer_list<std::string> names) {
    (void)testing::repository_roms(false);
    for (const std::string& name : names) {
        const std::string path = std::string(MIRVA_TEST_DATA "/loaders/") + name;
        const auto bytes = file_bytes(path);
        ASSERT_FALSE(bytes.empty()) << name;
        const Tape tape = tape_of(name, bytes);
        std::optional<LoadOutcome> loaded = load_tape_screen(tape);
        ASSERT_TRUE(loaded) << name;
        const auto expected = file_bytes(path.substr(0, path.size() - 4) + ".scr");
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded->screen.begin())) << name;
        EXPECT_EQ(loaded->border_colour, 1) << name;
    }
}

TEST(LoadTapeScreen, GivesTheScreensOfRomSpeedLoads) {
    // Headerless blocks, a screen inside a larger block, a scrambled screen unscrambled by its
    // program, and a screen drawn by code.
    expect_screens({"headerless.tap", "inside_code.tap", "scrambled.tzx", "drawn.tzx"});
}

TEST(LoadTapeScreen, GivesTheScreensOfLoadersOfTheirOwn) {
    // A turbo block, and a 128K tape that shows its second screen. Some hundred milliseconds
    // each: under the sanitizers, ten times as many, so they are left to the other builds.
    if (SANITIZED)
        GTEST_SKIP();
    expect_screens({"turbo_screen.tzx", "bank7.tzx"});
}

TEST(LoadTapeScreen, GivesTheScreensOfTheOtherTapes) {
    // The screen in pieces, pure data and generalized data blocks, and a loader that reads the
    // ROM's timings with IN A,(C) from contended memory.
    if (SANITIZED)
        GTEST_SKIP();
    expect_screens({"pieces.tzx", "pure_data.tzx", "generalized.tzx", "rem_reversed.tap"});
}

// A BASIC program of one line, saved with its header, autostarting at that line.
std::vector<std::uint8_t> basic_tape(const std::vector<std::uint8_t>& line) {
    std::vector<std::uint8_t> program{0, 10, static_cast<std::uint8_t>(line.size() + 1), 0};
    program.insert(program.end(), line.begin(), line.end());
    program.push_back(0x0D);
    const auto length = static_cast<std::uint8_t>(program.size());
    std::vector<std::uint8_t> header{0x00, 0x00, 'l', 'o',    'a', 'd', 'e', 'r',    ' ',
                                     ' ',  ' ',  ' ', length, 0,   10,  0,   length, 0};
    auto with_checksum = [](const std::vector<std::uint8_t>& block) {
        std::vector<std::uint8_t> whole(block.size() + 1, 0);
        std::copy(block.begin(), block.end(), whole.begin());
        for (auto byte : block)
            whole.back() ^= byte;
        return testing::tap_block(whole);
    };
    program.insert(program.begin(), 0xFF);
    auto tape = with_checksum(header);
    auto data = with_checksum(program);
    tape.insert(tape.end(), data.begin(), data.end());
    return tape;
}

TEST(LoadTapeScreen, ALoadThatLeavesOnlyTheRomsTextGivesNothing) {
    (void)testing::repository_roms(false);
    // 10 REM: the program stops at once, with the ROM's report on a blank screen.
    const auto bytes = basic_tape({0xEA});
    EXPECT_FALSE(load_tape_screen(tape_of("rem.tap", bytes)));
}

TEST(RunLoad, StopsAtTheLimits) {
    const Roms roms = testing::repository_roms(false);
    // 10 GO TO 10: the machine runs for ever once the tape has played.
    const auto bytes = basic_tape({0xEC, '1', '0', 0x0E, 0, 0, 10, 0, 0});
    const Tape tape = tape_of("loop.tap", bytes);
    LoadLimits limits;
    limits.processor = std::chrono::milliseconds(40);
    const auto started = std::chrono::steady_clock::now();
    LoadOutcome outcome = run_load(tape, roms, false, limits);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(outcome.tape_ended);
    // The machine only waits a second of its time (well within the processor's limit here),
    // and never more than the limit; sanitizers slow it tenfold.
    EXPECT_LT(took, std::chrono::milliseconds(2000));
}

// Ports whose EAR level turns at one T-state.
class EdgePorts : public Z80Ports {
public:
    std::uint64_t edge = 0;
    std::uint8_t in(std::uint16_t, std::uint64_t now) override { return now >= edge ? 0xFF : 0xBF; }
    void out(std::uint16_t, std::uint8_t, std::uint64_t) override {}
};

struct EdgeLoop {
    const char* name;
    std::vector<std::uint8_t> code;  // At 0x8000; the loop ends at a HALT.
    Z80Registers registers;
};

TEST(SkipEdgeWait, LeavesWhatRunningTheLoopLeaves) {
    // LD-SAMPLE of the ROM: INC B; RET Z; LD A,7F; IN A,(FE); RRA; RET NC; XOR C; AND 20;
    // JR Z,LD-SAMPLE, with C's bit 5 the level before and HALT as the return address.
    Z80Registers rom_like;
    rom_like.bc = 0x0002;
    rom_like.sp = 0x9000;
    // DEC DE; LD A,D; OR E; JR Z,out; IN A,(FE); AND 40; JR Z,loop; out: HALT.
    Z80Registers counted;
    counted.de = 0x3000;
    // IN r,(C) and a counter in IX: INC IX; IN D,(C); BIT 6,D; JR Z,loop; HALT.
    Z80Registers indexed;
    indexed.bc = 0x7FFE;
    const EdgeLoop loops[] = {
        {"the ROM's",
         {0x04, 0xC8, 0x3E, 0x7F, 0xDB, 0xFE, 0x1F, 0xD0, 0xA9, 0xE6, 0x20, 0x28, 0xF3, 0x76},
         rom_like},
        {"a 16-bit counter",
         {0x1B, 0x7A, 0xB3, 0x28, 0x06, 0xDB, 0xFE, 0xE6, 0x40, 0x28, 0xF5, 0x76},
         counted},
        {"IN D,(C)", {0xDD, 0x23, 0xED, 0x50, 0xCB, 0x72, 0x28, 0xF8, 0x76}, indexed},
    };
    for (const EdgeLoop& loop : loops) {
        for (std::uint64_t edge : {3'000, 9'777, 40'001}) {
            auto run = [&](bool skip) {
                EdgePorts ports;
                ports.edge = edge;
                Z80 cpu(ports);
                std::vector<std::uint8_t> memory(4 * Z80::PAGE_BYTES);
                for (std::size_t page = 0; page < 4; ++page)
                    cpu.read_pages[page] = cpu.write_pages[page] =
                        memory.data() + page * Z80::PAGE_BYTES;
                std::copy(loop.code.begin(), loop.code.end(), memory.begin() + 0x8000);
                memory[0x9000] = 0x00;  // The return address: the HALT at the end.
                memory[0x9001] = static_cast<std::uint8_t>(0x80 + 0);
                cpu.registers = loop.registers;
                cpu.registers.pc = 0x8000;
                const auto halt = static_cast<std::uint16_t>(0x8000 + loop.code.size() - 1);
                memory[0x9000] = static_cast<std::uint8_t>(halt);
                memory[0x9001] = static_cast<std::uint8_t>(halt >> 8);
                std::uint64_t skipped = 0;
                LoopShape shape;
                while (cpu.registers.pc != halt && cpu.tstates < 1'000'000) {
                    const bool reads =
                        cpu.read(cpu.registers.pc) == 0xDB || cpu.read(cpu.registers.pc) == 0xED;
                    const std::uint64_t before = cpu.tstates;
                    if (skip && reads && cpu.tstates > 100) {
                        std::optional<std::uint64_t> turns =
                            skip_edge_wait(cpu, edge, 1'000'000, shape, cpu.tstates >= edge);
                        EXPECT_TRUE(turns) << loop.name;
                        skipped += turns.value_or(0);
                        if (cpu.tstates != before)
                            continue;  // It has run on, maybe to the end.
                    }
                    cpu.step();
                }
                return std::make_pair(cpu, skipped);
            };
            auto [slow, none] = run(false);
            auto [fast, skipped] = run(true);
            EXPECT_GT(skipped, 0u) << loop.name << " " << edge;
            EXPECT_EQ(slow.tstates, fast.tstates) << loop.name << " " << edge;
            EXPECT_EQ(slow.registers.af, fast.registers.af) << loop.name;
            EXPECT_EQ(slow.registers.bc, fast.registers.bc) << loop.name;
            EXPECT_EQ(slow.registers.de, fast.registers.de) << loop.name;
            EXPECT_EQ(slow.registers.ix, fast.registers.ix) << loop.name;
            EXPECT_EQ(slow.registers.r, fast.registers.r) << loop.name;
            EXPECT_EQ(slow.registers.wz, fast.registers.wz) << loop.name;
        }
    }
}

// Ports whose EAR level turns every period T-states, from low.
class SquarePorts : public Z80Ports {
public:
    explicit SquarePorts(std::uint64_t period_tstates) : period(period_tstates) {}
    bool level(std::uint64_t now) const { return (now / period) % 2 != 0; }
    std::uint8_t in(std::uint16_t, std::uint64_t now) override { return level(now) ? 0xFF : 0xBF; }
    void out(std::uint16_t, std::uint8_t, std::uint64_t) override {}
    std::uint64_t period;
};

TEST(SkipEdgeWait, MovesOnALoopMetAgainFromTheSameRegistersAsRunningItWould) {
    // A loader's edge loop called for edge after edge: LD C,0; next: LD B,0; loop: INC B;
    // IN A,(FE); XOR C; AND 40; JR Z,loop; LD A,C; XOR 40; LD C,A; INC E; JR next. Its turns
    // from the point after the first edge start from registers already seen.
    const std::vector<std::uint8_t> code{0x0E, 0x00, 0x06, 0x00, 0x04, 0xDB, 0xFE, 0xA9, 0xE6, 0x40,
                                         0x28, 0xF8, 0x79, 0xEE, 0x40, 0x4F, 0x1C, 0x18, 0xEF};
    constexpr std::uint64_t END = 200'000;
    for (std::uint64_t period : {700, 1'999, 2'001}) {
        auto run = [&](bool skip) {
            SquarePorts ports(period);
            Z80 cpu(ports);
            std::vector<std::uint8_t> memory(4 * Z80::PAGE_BYTES);
            for (std::size_t page = 0; page < 4; ++page)
                cpu.read_pages[page] = cpu.write_pages[page] =
                    memory.data() + page * Z80::PAGE_BYTES;
            std::copy(code.begin(), code.end(), memory.begin() + 0x8000);
            cpu.registers.pc = 0x8000;
            LoopShape shape;
            std::uint64_t skipped = 0;
            while (cpu.tstates < END) {
                if (skip && cpu.registers.pc == 0x8005) {
                    const std::uint64_t edge = (cpu.tstates / period + 1) * period;
                    const std::uint64_t before = cpu.tstates;
                    skipped +=
                        skip_edge_wait(cpu, edge, END, shape, ports.level(cpu.tstates)).value_or(0);
                    if (cpu.tstates != before)
                        continue;
                }
                cpu.step();
            }
            EXPECT_EQ(shape.seen_count, skip ? 2u : 0u) << period;  // One state for each level.
            return std::make_pair(cpu, skipped);
        };
        auto [slow, none] = run(false);
        auto [fast, skipped] = run(true);
        EXPECT_GT(skipped, END / 100) << period;
        EXPECT_EQ(slow.tstates, fast.tstates) << period;
        EXPECT_EQ(std::memcmp(&slow.registers, &fast.registers, REGISTER_BYTES), 0) << period;
    }
}

}  // namespace
}  // namespace mirva::machine
