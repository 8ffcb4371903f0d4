// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace mirva::machine {

/// The ports of the machine around the core. Both calls get the T-state at which the port is
/// read or written, counted as Z80::tstates counts.
/// That is the first T-state of the instruction's I/O cycle: its start plus 7 in IN A,(n) and
/// OUT (n),A, plus 8 in IN r,(C) and OUT (C),r, plus 9 in INI/IND and plus 12 in OUTI/OUTD
/// (and in each pass of their repeating forms).
class Z80Ports {
public:
    virtual ~Z80Ports() = default;
    /// The byte on the data bus when port is read at T-state now.
    virtual std::uint8_t in(std::uint16_t port, std::uint64_t now) = 0;
    /// Takes the byte written to port at T-state now.
    virtual void out(std::uint16_t port, std::uint8_t value, std::uint64_t now) = 0;
};

/// Every register of the Z80, with the internal ones that decide undocumented flags.
struct Z80Registers {
    std::uint16_t af = 0xFFFF, bc = 0, de = 0, hl = 0;
    std::uint16_t af2 = 0xFFFF, bc2 = 0, de2 = 0, hl2 = 0;  // The alternate set.
    std::uint16_t ix = 0, iy = 0, sp = 0xFFFF, pc = 0;
    std::uint16_t wz = 0;  // MEMPTR: its bits 13 and 11 show in BIT n,(HL)'s flags.
    std::uint8_t i = 0;
    std::uint8_t r = 0;  // All 8 bits: the low 7 count, bit 7 stays as LD R,A left it.
    std::uint8_t im = 0;
    bool iff1 = false, iff2 = false;
    bool halted = false;
};

/// A Z80 with every documented and undocumented instruction and flag and exact T-state counts,
/// without memory contention. Memory is seen through four 16 KB pages; a write page may differ
/// from its read page (a ROM's writes go to a scratch page and are lost).
class Z80 {
public:
    static constexpr std::size_t PAGE_BYTES = 16384;

    explicit Z80(Z80Ports& ports) : ports_(ports) {}

    Z80Registers registers;
    /// T-states since the start; the core only adds to it, the machine may move it on.
    std::uint64_t tstates = 0;
    /// The page seen at 0x0000, 0x4000, 0x8000 and 0xC000, for reads and for writes. Each must
    /// point at PAGE_BYTES bytes before the core runs.
    std::array<std::uint8_t*, 4> read_pages{};
    std::array<std::uint8_t*, 4> write_pages{};
    /// Addresses before whose instruction run() stops, but for quiet_breakpoint while tstates is
    /// below quiet_until.
    std::bitset<65536> breakpoints;
    std::uint16_t quiet_breakpoint = 0;
    std::uint64_t quiet_until = 0;

    enum class Stop { Limit, Breakpoint };
    /// Runs whole instructions until tstates reaches limit, or until the next instruction
    /// starts at a breakpoint (then it is not executed; a second call runs it). A halted core
    /// counts its time in 4-T-state steps up to the limit.
    Stop run(std::uint64_t limit);
    /// Executes one whole instruction, prefixes included (or 4 T-states of a HALT).
    void step();
    /// The maskable interrupt, held for one instruction: accepted when IFF1 is set and the last
    /// instruction was not EI or a DD/FD prefix; leaves HALT; IM 0 executes bus as an RST.
    /// Returns whether it was accepted.
    bool interrupt(std::uint8_t bus = 0xFF);
    /// The non-maskable interrupt.
    void nmi();
    /// Registers as after power-on and a reset: PC 0, interrupts off, IM 0.
    void reset();

    std::uint8_t read(std::uint16_t address) const {
        return read_pages[address >> 14][address & (PAGE_BYTES - 1)];
    }
    void write(std::uint16_t address, std::uint8_t value) {
        write_pages[address >> 14][address & (PAGE_BYTES - 1)] = value;
    }

private:
    Z80Ports& ports_;
    // The instruction just executed was EI, or a DD/FD prefix that the next step completes: no
    // interrupt yet.
    bool after_ei_ = false;
    std::uint8_t q_ = 0;           // F if the last instruction set the flags, else 0.
    std::uint8_t last_q_ = 0;      // q_ as the instruction before left it: SCF and CCF read it.
    std::int32_t resume_at_ = -1;  // The breakpoint run() stopped before; the next call runs it.
    std::uint64_t run_limit_ = 0;  // The limit of the run going on (0 outside run()).

    // A halted core executes NOPs at the HALT: 4 T-states and one count of R each.
    void run_halted(std::uint64_t nops);

    // The instruction set: z80.cpp runs it, z80_base.cpp holds the unprefixed instructions and
    // their DD/FD forms (INDEX 0 for HL, 1 for IX, 2 for IY), z80_prefixed.cpp the CB, ED and
    // DDCB/FDCB ones, z80_alu.h the arithmetic and the flags.
    void execute_one();
    template <int INDEX>
    void execute_base(std::uint8_t opcode);
    [[gnu::noinline]] void execute_indexed(bool ix, std::uint8_t opcode);
    void execute_cb();
    void execute_ed();
    void execute_index_cb(std::uint16_t address);

    std::uint8_t peek(std::uint16_t address) const;
    void poke(std::uint16_t address, std::uint8_t value);
    std::uint8_t fetch_opcode();
    std::uint8_t fetch_byte();
    std::uint16_t fetch_word();
    std::uint16_t read_word(std::uint16_t address) const;
    void write_word(std::uint16_t address, std::uint16_t value);
    void push(std::uint16_t value);
    std::uint16_t pop();
    void set_flags(std::uint8_t flags);
    void set_a(std::uint8_t value);

    template <int OPERATION>
    void alu(std::uint8_t value);
    std::uint8_t increment(std::uint8_t value);
    std::uint8_t decrement(std::uint8_t value);
    template <int OPERATION>
    std::uint8_t shift(std::uint8_t value);
    void bit(int number, std::uint8_t value, std::uint8_t xy_source);
    std::uint16_t add16(std::uint16_t left, std::uint16_t right);
    void adc_hl(std::uint16_t value);
    void sbc_hl(std::uint16_t value);
    void daa();
    void accept_interrupt(std::uint16_t target, std::uint8_t cycles);
    void skip_countdown();
    void skip_pair_countdown();
};

}  // namespace mirva::machine
