// SPDX-License-Identifier: GPL-3.0-or-later
// The Z80 core on any memory and registers: the input's first bytes are the registers, the
// rest the 64 KB of memory (repeated to fill it), and the core runs a bounded number of
// T-states with interrupts and breakpoints. The core has no failure path: nothing may crash.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/z80.h"

namespace {

class InputPorts : public mirva::machine::Z80Ports {
public:
    explicit InputPorts(std::uint8_t seed) : value_(seed) {}
    std::uint8_t in(std::uint16_t port, std::uint64_t now) override {
        value_ = static_cast<std::uint8_t>(value_ * 33 + (port >> 8) + now);
        return value_;
    }
    void out(std::uint16_t, std::uint8_t value, std::uint64_t) override { value_ ^= value; }

private:
    std::uint8_t value_;
};

constexpr std::size_t REGISTER_BYTES = 32;
constexpr std::uint64_t TSTATE_LIMIT = 100'000;
constexpr std::uint64_t FRAME = 997;  // T-states between interrupts.

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mirva::machine::Z80;
    std::array<std::uint8_t, REGISTER_BYTES> head{};
    std::memcpy(head.data(), data, std::min(size, head.size()));
    std::vector<std::uint8_t> memory(0x10000, 0);
    if (size > REGISTER_BYTES) {
        for (std::size_t address = 0; address < memory.size(); ++address)
            memory[address] = data[REGISTER_BYTES + address % (size - REGISTER_BYTES)];
    }
    // Writes to the first page go to a scratch page, as a ROM's do.
    std::vector<std::uint8_t> scratch(Z80::PAGE_BYTES);

    InputPorts ports(head[31]);
    Z80 z80(ports);
    for (std::size_t page = 0; page < 4; ++page) {
        z80.read_pages[page] = memory.data() + page * Z80::PAGE_BYTES;
        z80.write_pages[page] = page == 0 ? scratch.data() : z80.read_pages[page];
    }
    auto word = [&head](std::size_t index) {
        return static_cast<std::uint16_t>(head[index] | (head[index + 1] << 8));
    };
    mirva::machine::Z80Registers& r = z80.registers;
    std::array<std::uint16_t*, 13> words = {&r.af,  &r.bc, &r.de, &r.hl, &r.af2, &r.bc2, &r.de2,
                                            &r.hl2, &r.ix, &r.iy, &r.sp, &r.pc,  &r.wz};
    for (std::size_t index = 0; index < words.size(); ++index)
        *words[index] = word(2 * index);
    r.i = head[26];
    r.r = head[27];
    r.im = head[28] % 3;
    r.iff1 = head[29] & 1;
    r.iff2 = head[29] & 2;
    r.halted = head[29] & 4;
    z80.breakpoints.set(word(24));
    z80.breakpoints.set(0x0038);

    std::uint64_t next_interrupt = FRAME;
    while (z80.tstates < TSTATE_LIMIT) {
        [[maybe_unused]] const std::uint64_t before = z80.tstates;
        if (z80.run(std::min(next_interrupt, TSTATE_LIMIT)) == Z80::Stop::Breakpoint) {
            z80.step();  // Past the breakpoint, as a machine that handled it goes on.
        }
        assert(z80.tstates > before || z80.tstates >= TSTATE_LIMIT);
        if (z80.tstates >= next_interrupt) {
            if (head[30] & 1)
                z80.nmi();
            else
                z80.interrupt(head[30]);
            next_interrupt += FRAME;
        }
    }
    return 0;
}
