// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/cpm_stub.h"

#include <vector>

#include "machine/z80.h"

namespace mirva::testing {

namespace {

// Ports for a machine with no devices: every read gives 0xFF and every write is dropped.
class NoPorts : public machine::Z80Ports {
public:
    std::uint8_t in(std::uint16_t, std::uint64_t) override { return 0xFF; }
    void out(std::uint16_t, std::uint8_t, std::uint64_t) override {}
};

constexpr std::uint16_t WARM_BOOT = 0x0000;
constexpr std::uint16_t BDOS = 0x0005;
constexpr std::uint16_t PROGRAM_START = 0x0100;
constexpr std::uint16_t STACK_TOP = 0xF000;  // The top of the program's memory, as BDOS's JP says.

}  // namespace

CpmRun run_cpm_program(std::span<const std::uint8_t> program, std::uint64_t tstate_limit) {
    std::vector<std::uint8_t> memory(0x10000, 0);
    // The program loads at 0x100, and bytes that would pass 0xFFFF are dropped, so at most 0xFF00
    // bytes are loaded.
    for (std::size_t index = 0; index < program.size() && PROGRAM_START + index < 0x10000; ++index)
        memory[PROGRAM_START + index] = program[index];
    // BDOS's entry is a JP to the top of memory, where programs read how far they may reach;
    // the breakpoint there answers the call instead.
    memory[BDOS] = 0xC3;
    // The JP's address is little-endian, 0x00 then 0xF0.
    memory[BDOS + 1] = STACK_TOP & 0xFF;
    memory[BDOS + 2] = STACK_TOP >> 8;

    NoPorts ports;
    machine::Z80 z80(ports);
    for (std::size_t page = 0; page < 4; ++page) {
        z80.read_pages[page] = memory.data() + page * machine::Z80::PAGE_BYTES;
        z80.write_pages[page] = z80.read_pages[page];
    }
    z80.registers.pc = PROGRAM_START;
    // The stack grows down from STACK_TOP, starting just below the address the JP at BDOS names.
    z80.registers.sp = STACK_TOP;
    z80.breakpoints.set(WARM_BOOT);
    z80.breakpoints.set(BDOS);

    CpmRun result;
    // Any other stop, such as reaching tstate_limit, ends the loop with finished left false.
    while (z80.run(tstate_limit) == machine::Z80::Stop::Breakpoint) {
        machine::Z80Registers& registers = z80.registers;
        if (registers.pc == WARM_BOOT) {
            result.finished = true;
            break;
        }
        // The BDOS function number is in C, the low byte of BC. Functions other than 2 and 9 do
        // nothing but return.
        const auto function = static_cast<std::uint8_t>(registers.bc);
        if (function == 2) {
            result.output += static_cast<char>(registers.de & 0xFF);
        } else if (function == 9) {
            std::uint16_t address = registers.de;
            // The count caps a text without '$' at 65536 characters, and address wraps from 0xFFFF
            // to 0.
            for (std::size_t count = 0; count < memory.size() && memory[address] != '$'; ++count)
                result.output += static_cast<char>(memory[address++]);
        }
        // RET.
        registers.pc = static_cast<std::uint16_t>(
            z80.read(registers.sp) | (z80.read(static_cast<std::uint16_t>(registers.sp + 1)) << 8));
        // Pops the return address that the program's CALL 5 pushed, wrapping at 16 bits as the Z80
        // does.
        registers.sp = static_cast<std::uint16_t>(registers.sp + 2);
    }
    result.tstates = z80.tstates;
    return result;
}

}  // namespace mirva::testing
