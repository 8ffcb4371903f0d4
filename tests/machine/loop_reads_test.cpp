// SPDX-License-Identifier: GPL-3.0-or-later
// What a loop's registers come from at the point of its turn, for moving it on exactly.
#include "machine/loop_reads.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <vector>

namespace mirva::machine {
namespace {

struct NoPorts : Z80Ports {
    std::uint8_t in(std::uint16_t, std::uint64_t) override { return 0xFF; }
    void out(std::uint16_t, std::uint8_t, std::uint64_t) override {}
};

constexpr std::size_t LOW = std::endian::native == std::endian::little ? 0 : 1;
constexpr std::size_t F = offsetof(Z80Registers, af) + LOW;
constexpr std::size_t A = offsetof(Z80Registers, af) + 1 - LOW;
constexpr std::size_t B = offsetof(Z80Registers, bc) + 1 - LOW;
constexpr std::size_t C = offsetof(Z80Registers, bc) + LOW;

TEST(LoopReads, TellsWhatThePointOfATurnComesFrom) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> instructions;  // At 0x8000 on, in turn order.
        std::size_t point;
        bool known;
        bool exact;
    };
    // INC B; IN A,(FE); XOR C; AND 40; JR Z: B counts, the rest comes from the port and C.
    const std::vector<std::vector<std::uint8_t>> edge_loop{
        {0x04}, {0xDB, 0xFE}, {0xA9}, {0xE6, 0x40}, {0x28, 0xF8}};
    const Case cases[] = {
        {"F from AND at the point", edge_loop, 0, true, true},
        {"F from INC B at the point", edge_loop, 1, true, false},
        // INC B; LD A,B; IN A,(FE); AND 40; JR Z: A, the port's high byte, comes from B.
        {"A from the counter",
         {{0x04}, {0x78}, {0xDB, 0xFE}, {0xE6, 0x40}, {0x28, 0xF9}},
         0,
         true,
         false},
        // INC B; LD B,3; IN A,(FE); JR Z: the counter written but by its step.
        {"the counter loaded", {{0x04}, {0x06, 0x03}, {0xDB, 0xFE}, {0x28, 0xF9}}, 0, true, false},
        // LD-SAMPLE of the ROM: INC B; RET Z; LD A,7F; IN A,(FE); RRA; RET NC; XOR C; AND 20;
        // JR Z. The carry that RRA takes in comes from AND, not from INC B, which keeps it.
        {"the ROM's",
         {{0x04},
          {0xC8},
          {0x3E, 0x7F},
          {0xDB, 0xFE},
          {0x1F},
          {0xD0},
          {0xA9},
          {0xE6, 0x20},
          {0x28, 0xF3}},
         0,
         true,
         true},
        // INC B; LD A,B; RRCA; LD A,7F; IN A,(FE); BIT 6,A; JR Z: the carry comes from B, and
        // BIT keeps it.
        {"the carry from the counter",
         {{0x04}, {0x78}, {0x0F}, {0x3E, 0x7F}, {0xDB, 0xFE}, {0xCB, 0x77}, {0x28, 0xF5}},
         0,
         true,
         false},
        // DEC BC is not among the instructions known.
        {"DEC BC", {{0x0B}, {0xDB, 0xFE}, {0x28, 0xFB}}, 0, false, false},
    };
    for (const Case& loop : cases) {
        NoPorts ports;
        Z80 cpu(ports);
        std::vector<std::uint8_t> memory(4 * Z80::PAGE_BYTES);
        for (std::size_t page = 0; page < 4; ++page)
            cpu.read_pages[page] = cpu.write_pages[page] = memory.data() + page * Z80::PAGE_BYTES;
        std::vector<std::uint16_t> pcs;
        std::size_t address = 0x8000;
        for (const auto& instruction : loop.instructions) {
            pcs.push_back(static_cast<std::uint16_t>(address));
            for (std::uint8_t byte : instruction)
                memory[address++] = byte;
        }
        RegisterBytes counters{};
        counters[B] = 0xFF;
        const LoopReads reads = loop_reads(cpu, pcs, loop.point, counters);
        EXPECT_EQ(reads.known, loop.known) << loop.name;
        EXPECT_EQ(reads.exact, loop.exact) << loop.name;
        if (loop.known) {
            // The counter is never among the bytes compared; what the port's read and the test
            // depend on is.
            EXPECT_EQ(reads.reads[B], 0) << loop.name;
            EXPECT_EQ(reads.reads[A], 0xFF) << loop.name;
            EXPECT_EQ(reads.reads[F], 0xFF) << loop.name;
        }
    }
    NoPorts ports;
    Z80 cpu(ports);
    std::vector<std::uint8_t> memory(4 * Z80::PAGE_BYTES);
    for (std::size_t page = 0; page < 4; ++page)
        cpu.read_pages[page] = cpu.write_pages[page] = memory.data() + page * Z80::PAGE_BYTES;
    memory[0x8000] = 0xA9;  // XOR C reads A and C, not F, and writes A and F.
    const auto effects = register_effects(cpu, 0x8000);
    ASSERT_TRUE(effects);
    EXPECT_EQ(effects->reads[C], 0xFF);
    EXPECT_EQ(effects->reads[F], 0);
    EXPECT_EQ(effects->writes[A] & effects->writes[F], 0xFF);
}

}  // namespace
}  // namespace mirva::machine
