// SPDX-License-Identifier: GPL-3.0-or-later
// The core's interface to the machine: interrupts, HALT, the EI delay, breakpoints, R, the
// T-state at which ports are read and written, and pages written apart from those read.
#include "machine/z80.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirva::machine {
namespace {

struct PortAccess {
    std::uint16_t port;
    std::uint64_t when;
    bool operator==(const PortAccess&) const = default;
};

class RecordingPorts : public Z80Ports {
public:
    std::uint8_t in(std::uint16_t port, std::uint64_t now) override {
        accesses.push_back({port, now});
        return 0x5A;
    }
    void out(std::uint16_t port, std::uint8_t, std::uint64_t now) override {
        accesses.push_back({port, now});
    }
    std::vector<PortAccess> accesses;
};

// A Z80 over 64 KB of RAM holding code at 0x8000, SP at 0xFF00.
struct Machine {
    explicit Machine(std::vector<std::uint8_t> code) : memory(0x10000, 0), z80(ports) {
        std::copy(code.begin(), code.end(), memory.begin() + 0x8000);
        for (std::size_t page = 0; page < 4; ++page) {
            z80.read_pages[page] = memory.data() + page * Z80::PAGE_BYTES;
            z80.write_pages[page] = z80.read_pages[page];
        }
        z80.registers.pc = 0x8000;
        z80.registers.sp = 0xFF00;
    }
    std::uint16_t stacked() const {
        return static_cast<std::uint16_t>(memory[0xFF00 - 2] | (memory[0xFF00 - 1] << 8));
    }
    std::vector<std::uint8_t> memory;
    RecordingPorts ports;
    Z80 z80;
};

TEST(Z80Interrupt, EachModeGoesToItsAddressInItsTime) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t bus;
        std::uint16_t target;
        std::uint64_t tstates;
    };
    // IM 2 reads its address at I * 256 + bus: 0x3AFE holds 0x1234 below.
    for (const Case& c : {Case{0, 0xFF, 0x0038, 13}, Case{0, 0xCF, 0x0008, 13},
                          Case{1, 0x00, 0x0038, 13}, Case{2, 0xFE, 0x1234, 19}}) {
        SCOPED_TRACE(c.mode);
        Machine m({0x00});
        m.memory[0x3AFE] = 0x34;
        m.memory[0x3AFF] = 0x12;
        m.z80.registers.i = 0x3A;
        m.z80.registers.im = c.mode;
        m.z80.registers.iff1 = m.z80.registers.iff2 = true;
        m.z80.registers.r = 0xFF;
        ASSERT_TRUE(m.z80.interrupt(c.bus));
        EXPECT_EQ(m.z80.registers.pc, c.target);
        EXPECT_EQ(m.z80.registers.wz, c.target);
        EXPECT_EQ(m.z80.tstates, c.tstates);
        EXPECT_EQ(m.stacked(), 0x8000);
        EXPECT_EQ(m.z80.registers.sp, 0xFF00 - 2);
        EXPECT_FALSE(m.z80.registers.iff1 || m.z80.registers.iff2);
        EXPECT_EQ(m.z80.registers.r, 0x80);  // Bit 7 stays, the low 7 bits wrap.
    }
}

TEST(Z80Interrupt, WaitsForTheInstructionAfterEiAndAPrefix) {
    // EI; NOP; DD; DD; NOP; DI.
    Machine m({0xFB, 0x00, 0xDD, 0xDD, 0x00, 0xF3});
    m.z80.registers.im = 1;
    EXPECT_FALSE(m.z80.interrupt());  // Disabled.
    m.z80.step();
    EXPECT_FALSE(m.z80.interrupt());  // Just after EI.
    m.z80.step();
    m.z80.step();  // The first DD, a prefix followed by another.
    EXPECT_EQ(m.z80.registers.pc, 0x8003);
    EXPECT_FALSE(m.z80.interrupt());
    m.z80.step();  // DD NOP.
    EXPECT_EQ(m.z80.registers.pc, 0x8005);
    EXPECT_EQ(m.z80.tstates, 4u * 5);
    EXPECT_TRUE(m.z80.interrupt());
    EXPECT_EQ(m.stacked(), 0x8005);
}

TEST(Z80Interrupt, LeavesHaltAndReturnsAfterIt) {
    Machine m({0xFB, 0x76, 0x00});
    m.z80.registers.im = 1;
    m.z80.run(2000);
    EXPECT_TRUE(m.z80.registers.halted);
    EXPECT_EQ(m.z80.registers.pc, 0x8001);
    EXPECT_EQ(m.z80.tstates, 2000u);  // 4 + 4 + 498 more NOPs of 4.
    EXPECT_EQ(m.z80.registers.r, 500 % 128);
    EXPECT_TRUE(m.z80.interrupt());
    EXPECT_FALSE(m.z80.registers.halted);
    EXPECT_EQ(m.stacked(), 0x8002);
}

TEST(Z80Nmi, GoesTo66AndKeepsIff2) {
    Machine m({0x76});
    m.z80.registers.iff1 = m.z80.registers.iff2 = true;
    m.z80.step();
    m.z80.nmi();
    EXPECT_EQ(m.z80.registers.pc, 0x0066);
    EXPECT_FALSE(m.z80.registers.iff1);
    EXPECT_TRUE(m.z80.registers.iff2);
    EXPECT_EQ(m.stacked(), 0x8001);
    EXPECT_EQ(m.z80.tstates, 4u + 11);
}

TEST(Z80Run, StopsBeforeABreakpointAndRunsItOnTheNextCall) {
    // LD A,1; LD B,2; JR -2 (to itself).
    Machine m({0x3E, 0x01, 0x06, 0x02, 0x18, 0xFE});
    m.z80.breakpoints.set(0x8002);
    m.z80.breakpoints.set(0x8004);
    EXPECT_EQ(m.z80.run(1000), Z80::Stop::Breakpoint);
    EXPECT_EQ(m.z80.registers.pc, 0x8002);
    EXPECT_EQ(m.z80.tstates, 7u);
    EXPECT_EQ(m.z80.run(1000), Z80::Stop::Breakpoint);
    EXPECT_EQ(m.z80.registers.bc, 0x0200);
    EXPECT_EQ(m.z80.registers.pc, 0x8004);
    // The JR runs once, and stops before itself.
    EXPECT_EQ(m.z80.run(1000), Z80::Stop::Breakpoint);
    EXPECT_EQ(m.z80.tstates, 7u + 7 + 12);
    m.z80.breakpoints.reset();
    EXPECT_EQ(m.z80.run(1000), Z80::Stop::Limit);
    EXPECT_EQ(m.z80.tstates, 1010u);  // The last JR completes past the limit.
    // A quiet breakpoint is passed over until its time: the JR at 1106 is the first after 1100.
    m.z80.breakpoints.set(0x8004);
    m.z80.quiet_breakpoint = 0x8004;
    m.z80.quiet_until = 1100;
    EXPECT_EQ(m.z80.run(5000), Z80::Stop::Breakpoint);
    EXPECT_EQ(m.z80.tstates, 1106u);
}

TEST(Z80Run, CountdownLoopsLeaveWhatStepByStepLeaves) {
    // Loops that count a register down, run to limits within, at and past their end, against
    // the same code run an instruction at a time; a breakpoint in the loop stops it at its turn.
    struct Loop {
        const char* name;
        std::vector<std::uint8_t> code;  // At 0x8000, then HALT.
        std::uint16_t loop_start;
    };
    const Loop loops[] = {
        {"DEC A; JR NZ", {0x3E, 0xC8, 0x3D, 0x20, 0xFD}, 0x8002},
        {"DEC L; JR NZ, carry kept", {0x37, 0x2E, 0x05, 0x2D, 0x20, 0xFD}, 0x8003},
        {"DEC B; JR NZ from 0", {0x06, 0x00, 0x05, 0x20, 0xFD}, 0x8002},
        {"DJNZ to itself", {0x06, 0x90, 0x10, 0xFE}, 0x8002},
        {"DJNZ from 1", {0x06, 0x01, 0x10, 0xFE}, 0x8002},
        {"DEC (HL); JR NZ", {0x21, 0x00, 0x90, 0x36, 0x30, 0x35, 0x20, 0xFD}, 0x8005},
        {"DEC IXL; JR NZ", {0xDD, 0x2E, 0x40, 0xDD, 0x2D, 0x20, 0xFC}, 0x8003},
        // LD BC,0x0A1F; DEC BC; LD A,B; OR C; JR NZ.
        {"DEC BC; LD A,B; OR C; JR NZ", {0x01, 0x1F, 0x0A, 0x0B, 0x78, 0xB1, 0x20, 0xFB}, 0x8003},
        // LD DE,0x0100 (the low byte 0 at once); DEC DE; LD A,E; OR D; JR NZ.
        {"DEC DE; LD A,E; OR D; JR NZ", {0x11, 0x00, 0x01, 0x1B, 0x7B, 0xB2, 0x20, 0xFB}, 0x8003},
        // LD HL,0x9000; LD DE,0x9001; LD BC,0x0C00; LD (HL),0xAA; LDIR: a fill.
        {"LDIR filling",
         {0x21, 0x00, 0x90, 0x11, 0x01, 0x90, 0x01, 0x00, 0x0C, 0x36, 0xAA, 0xED, 0xB0},
         0x800B},
        // LD HL,0x8FFF; LD DE,0xA000; LD BC,0x0900; LDDR: a copy downwards.
        {"LDDR copying",
         {0x21, 0xFF, 0x8F, 0x11, 0x00, 0xA0, 0x01, 0x00, 0x09, 0xED, 0xB8},
         0x8009},
        // LD HL,0x7F00; LD DE,0x7F00+... : LDIR from 0x7F00 onto 0x8000 and on, over itself.
        {"LDIR over itself",
         {0x21, 0x00, 0x7F, 0x11, 0x00, 0x80, 0x01, 0x00, 0x03, 0xED, 0xB0},
         0x8009},
    };
    for (const Loop& loop : loops) {
        std::vector<std::uint8_t> code = loop.code;
        code.push_back(0x76);
        for (std::uint64_t limit : {1u, 40u, 333u, 1021u, 3200u, 5000u, 70'000u}) {
            for (bool breakpoint : {false, true}) {
                Machine fast(code), slow(code);
                if (breakpoint)
                    fast.z80.breakpoints.set(loop.loop_start);
                std::uint64_t stops = 0, turns = 0;
                while (fast.z80.run(limit) == Z80::Stop::Breakpoint)
                    ++stops;
                while (slow.z80.tstates < limit) {
                    turns += slow.z80.registers.pc == loop.loop_start;
                    slow.z80.step();
                }
                const std::string where = std::string(loop.name) + " to " + std::to_string(limit);
                EXPECT_EQ(fast.z80.tstates, slow.z80.tstates) << where;
                EXPECT_EQ(fast.z80.registers.af, slow.z80.registers.af) << where;
                EXPECT_EQ(fast.z80.registers.bc, slow.z80.registers.bc) << where;
                EXPECT_EQ(fast.z80.registers.de, slow.z80.registers.de) << where;
                EXPECT_EQ(fast.z80.registers.hl, slow.z80.registers.hl) << where;
                EXPECT_EQ(fast.z80.registers.ix, slow.z80.registers.ix) << where;
                EXPECT_EQ(fast.z80.registers.pc, slow.z80.registers.pc) << where;
                EXPECT_EQ(fast.z80.registers.wz, slow.z80.registers.wz) << where;
                EXPECT_EQ(fast.z80.registers.r, slow.z80.registers.r) << where;
                EXPECT_EQ(fast.memory, slow.memory) << where;
                // A breakpoint in the loop stops every turn.
                EXPECT_EQ(stops, breakpoint ? turns : 0) << where;
            }
        }
    }
}

TEST(Z80Ports, AreReadAndWrittenAtTheStartOfTheirIoCycle) {
    // IN A,(0xFE); OUT (0xFE),A; IN B,(C); OUT (C),B; INI; OUTI; IN F,(C); OUT (C),0.
    Machine m({0xDB, 0xFE, 0xD3, 0xFE, 0xED, 0x40, 0xED, 0x41, 0xED, 0xA2, 0xED, 0xA3, 0xED, 0x70,
               0xED, 0x71});
    m.z80.registers.af = 0x7F00;
    m.z80.registers.bc = 0x12FE;
    m.z80.registers.hl = 0x9000;
    for (int count = 0; count < 8; ++count)
        m.z80.step();
    // The B of INI is 0x5A as read; OUTI's has gone down once more before its cycle.
    const std::vector<PortAccess> expected = {{0x7FFE, 7},      {0x5AFE, 11 + 7}, {0x12FE, 22 + 8},
                                              {0x5AFE, 34 + 8}, {0x5AFE, 46 + 9}, {0x58FE, 62 + 12},
                                              {0x58FE, 78 + 8}, {0x58FE, 90 + 8}};
    EXPECT_EQ(m.ports.accesses, expected);
    EXPECT_EQ(m.z80.tstates, 102u);
    EXPECT_EQ(m.memory[0x9000], 0x5A);
}

TEST(Z80Registers, RCountsSevenBitsAndKeepsBitSevenOfLdRA) {
    // LD A,0xFE; LD R,A; NOP; NOP; LD A,R.
    Machine m({0x3E, 0xFE, 0xED, 0x4F, 0x00, 0x00, 0xED, 0x5F});
    for (int count = 0; count < 5; ++count)
        m.z80.step();
    // LD R,A sets 0xFE; two NOPs and the two fetches of LD A,R count 4, wrapping the low 7.
    EXPECT_EQ(m.z80.registers.af >> 8, 0x82);
    EXPECT_EQ(m.z80.registers.r, 0x82);
}

TEST(Z80Memory, WritesGoToTheWritePage) {
    // LD (0x0010),A; LD A,(0x0010).
    Machine m({0x32, 0x10, 0x00, 0x3A, 0x10, 0x00});
    std::vector<std::uint8_t> scratch(Z80::PAGE_BYTES, 0);
    m.z80.write_pages[0] = scratch.data();
    m.z80.registers.af = 0x9900;
    m.z80.step();
    m.z80.step();
    EXPECT_EQ(scratch[0x10], 0x99);
    EXPECT_EQ(m.memory[0x10], 0x00);
    EXPECT_EQ(m.z80.registers.af >> 8, 0x00);
}

}  // namespace
}  // namespace mirva::machine
