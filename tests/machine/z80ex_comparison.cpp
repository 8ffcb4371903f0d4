// SPDX-License-Identifier: GPL-3.0-or-later
// The core against z80ex, a second Z80 emulator, on random code: the registers and T-states
// after each instruction and interrupt, and the memory after each program, must agree.
#include <gtest/gtest.h>
#include <z80ex/z80ex.h>

#include <array>
#include <random>
#include <vector>

#include "machine/z80.h"

namespace mirva::machine {
namespace {

// Both cores read ports through this, so every IN gets the same byte on each side; the high byte
// counts too, e.g. port 0x12FE gives 0x12 ^ 0xF2 (the low byte of 0x12FE * 7) = 0xE0.
std::uint8_t port_value(std::uint16_t port) {
    return static_cast<std::uint8_t>((port >> 8) ^ (port * 7));
}

// Ports for our core: reads come from port_value, and writes are dropped, just as z80ex's
// write_port drops them.
class HashPorts : public Z80Ports {
public:
    std::uint8_t in(std::uint16_t port, std::uint64_t) override { return port_value(port); }
    void out(std::uint16_t, std::uint8_t, std::uint64_t) override {}
};

// z80ex memory callbacks over the theirs buffer passed as user data; a 16-bit address always falls
// inside its 0x10000 bytes.
Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* memory) {
    return static_cast<std::uint8_t*>(memory)[address];
}
void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* memory) {
    static_cast<std::uint8_t*>(memory)[address] = value;
}
Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD port, void*) {
    return port_value(port);
}
void write_port(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
// Byte z80ex takes from the data bus when it accepts an interrupt.
Z80EX_BYTE read_bus(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

constexpr int PROGRAMS = 200;
constexpr int INSTRUCTIONS = 300;

TEST(Z80SecondOpinion, AgreesWithZ80exOnRandomCode) {
    // A fixed seed makes every run build the same programs and register values, so a failure
    // repeats.
    std::mt19937 random(25);
    std::vector<std::uint8_t> ours(0x10000);
    std::vector<std::uint8_t> theirs(0x10000);
    HashPorts ports;
    for (int program = 0; program < PROGRAMS; ++program) {
        // Each 32-bit draw gives four bytes, lowest first, so one pass fills all 64 KB.
        for (std::size_t address = 0; address < ours.size(); address += 4) {
            const std::uint32_t bytes = random();
            for (std::size_t index = 0; index < 4; ++index) {
                const auto byte = static_cast<std::uint8_t>(bytes >> (8 * index));
                ours[address + index] = byte == 0x76 ? 0x00 : byte;  // HALT would end the program.
            }
        }
        // Both cores start from the same bytes; their memories are compared after the program.
        theirs = ours;
        Z80 z80(ports);
        // Four pages map all of ours, each readable and writable at the same bytes.
        for (std::size_t page = 0; page < 4; ++page) {
            z80.read_pages[page] = ours.data() + page * Z80::PAGE_BYTES;
            z80.write_pages[page] = z80.read_pages[page];
        }
        Z80EX_CONTEXT* other =
            z80ex_create(read_memory, theirs.data(), write_memory, theirs.data(), read_port,
                         nullptr, write_port, nullptr, read_bus, nullptr);
        Z80Registers& r = z80.registers;
        // Our 16-bit registers beside z80ex's names for them, first to seed both with the same
        // random values and then to compare them after each instruction.
        const std::array<std::pair<std::uint16_t*, Z80_REG_T>, 12> pairs = {{{&r.af, regAF},
                                                                             {&r.bc, regBC},
                                                                             {&r.de, regDE},
                                                                             {&r.hl, regHL},
                                                                             {&r.af2, regAF_},
                                                                             {&r.bc2, regBC_},
                                                                             {&r.de2, regDE_},
                                                                             {&r.hl2, regHL_},
                                                                             {&r.ix, regIX},
                                                                             {&r.iy, regIY},
                                                                             {&r.sp, regSP},
                                                                             {&r.pc, regPC}}};
        for (const auto& [word, reg] : pairs) {
            *word = static_cast<std::uint16_t>(random());
            z80ex_set_reg(other, reg, *word);
        }
        r.i = static_cast<std::uint8_t>(random());
        z80ex_set_reg(other, regI, r.i);
        std::uint64_t their_tstates = 0;
        // The loop ends at the first recorded failure, so one divergence does not flood the
        // output.
        for (int count = 0; count < INSTRUCTIONS && !HasFailure(); ++count) {
            const std::uint16_t pc = r.pc;
            // SCF and CCF take Y and X from A alone in z80ex, from A and F here as on an NMOS
            // Z80: those two bits are compared no further.
            std::uint16_t opcode_at = pc;
            // Skips up to eight DD or FD prefixes to find the opcode they lead to; the cast wraps
            // the address past 0xFFFF.
            for (int prefixes = 0;
                 prefixes < 8 && (ours[opcode_at] == 0xDD || ours[opcode_at] == 0xFD); ++prefixes)
                opcode_at = static_cast<std::uint16_t>(opcode_at + 1);
            const bool scf_or_ccf = ours[opcode_at] == 0x37 || ours[opcode_at] == 0x3F;
            // A run of prefixes is one instruction for z80ex, a NOP for each but the last here:
            // both go on until they stand at the same T-state.
            auto step_theirs = [&] {
                do {
                    their_tstates += static_cast<unsigned>(z80ex_step(other));
                } while (z80ex_last_op_type(other) != 0);
            };
            // Each core steps once, then the one behind steps until the T-states match. For DD DD
            // 00, ours stands at 4 and z80ex at 12, so ours takes two more steps to reach 12.
            z80.step();
            step_theirs();
            for (int steps = 0; steps < 8 && z80.tstates != their_tstates; ++steps) {
                if (z80.tstates < their_tstates)
                    z80.step();
                else
                    step_theirs();
            }
            // Every sixteenth instruction (counts 15, 31, ...) raises a maskable interrupt in both
            // cores; z80ex_int returns 0 when it refuses one.
            if (count % 16 == 15) {
                // An interrupt, with 0xFF on the bus as on a Spectrum.
                const bool accepted = z80.interrupt();
                const int their_cycles = z80ex_int(other);
                ASSERT_EQ(accepted, their_cycles != 0) << "program " << program;
                their_tstates += static_cast<unsigned>(their_cycles);
            }
            // Each later failure reports the program, the PC and the four bytes there, in hex.
            SCOPED_TRACE(::testing::Message()
                         << "program " << program << " at " << std::hex << pc << ": "
                         << int(ours[pc]) << " " << int(ours[(pc + 1) & 0xFFFF]) << " "
                         << int(ours[(pc + 2) & 0xFFFF]) << " " << int(ours[(pc + 3) & 0xFFFF]));
            ASSERT_EQ(z80.tstates, their_tstates);
            // Only bits 5 and 3 of F (mask 0x28) may differ after SCF or CCF; copying our AF into
            // z80ex keeps that difference from spreading into later comparisons.
            if (scf_or_ccf) {
                ASSERT_EQ(r.af & ~0x28, z80ex_get_reg(other, regAF) & ~0x28);
                z80ex_set_reg(other, regAF, r.af);
            }
            for (const auto& [word, reg] : pairs)
                ASSERT_EQ(*word, z80ex_get_reg(other, reg)) << "register " << reg;
            // z80ex gives the counting seven bits of R and bit 7 as two registers, so each is
            // compared with its own mask.
            ASSERT_EQ(r.r & 0x7F, z80ex_get_reg(other, regR) & 0x7F);
            ASSERT_EQ(r.r & 0x80, z80ex_get_reg(other, regR7) & 0x80);
            ASSERT_EQ(r.i, z80ex_get_reg(other, regI));
            ASSERT_EQ(r.im, z80ex_get_reg(other, regIM));
            ASSERT_EQ(r.iff1, z80ex_get_reg(other, regIFF1) != 0);
            ASSERT_EQ(r.iff2, z80ex_get_reg(other, regIFF2) != 0);
        }
        z80ex_destroy(other);
        // The whole 64 KB is compared once the program is done, catching any write that differs.
        ASSERT_TRUE(ours == theirs) << "program " << program;
    }
}

}  // namespace
}  // namespace mirva::machine
