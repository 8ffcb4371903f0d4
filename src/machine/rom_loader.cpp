// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/rom_loader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "machine/z80_alu.h"

namespace mirva::machine {

namespace {

// The RET that ends LD-BYTES (after LD A,H; CP 01), and the bytes of LD-START:
// CALL LD-EDGE-1; JR NC,LD-BREAK.
constexpr std::uint16_t LD_BYTES_RET = 0x05E2;
constexpr std::array<std::uint8_t, 5> LD_START_BYTES{0xCD, 0xE7, 0x05, 0x30, 0xFA};

// The flags of a logical operation (AND sets H as well) with result value.
std::uint8_t sz53p(std::uint8_t value) {
    return Z80_FLAGS.sz53p[value];
}

// The flags of CP operand with A = value.
std::uint8_t compare_flags(std::uint8_t value, std::uint8_t operand) {
    auto result = static_cast<std::uint8_t>(value - operand);
    auto flags = static_cast<std::uint8_t>((result & FLAG_S) | (operand & FLAGS_XY) | FLAG_N);
    if (result == 0)
        flags |= FLAG_Z;
    if ((value & 0x0F) < (operand & 0x0F))
        flags |= FLAG_H;
    if ((value ^ operand) & (value ^ result) & 0x80)
        flags |= FLAG_PV;
    if (value < operand)
        flags |= FLAG_C;
    return flags;
}

struct Registers {
    std::uint8_t a, f, b, c, d, e, h, l, a2, f2;
    std::uint16_t ix;
};

}  // namespace

bool is_ld_start(std::span<const std::uint8_t> rom) {
    return rom.size() > LD_START + LD_START_BYTES.size() &&
           std::equal(LD_START_BYTES.begin(), LD_START_BYTES.end(), rom.begin() + LD_START);
}

void rom_load_block(Z80& cpu, std::span<const std::uint8_t> block, bool level_at_start,
                    bool level_after) {
    Z80Registers& z = cpu.registers;
    Registers r{};
    r.d = static_cast<std::uint8_t>(z.de >> 8);
    r.e = static_cast<std::uint8_t>(z.de);
    r.ix = z.ix;
    r.a2 = static_cast<std::uint8_t>(z.af2 >> 8);
    r.f2 = static_cast<std::uint8_t>(z.af2);
    // C holds the level last seen in bit 5 and the border colour in its low bits; every edge
    // complements it, and after the sync pulses it is XORed with 3. The data's edges come in
    // pairs, so only the pilot's and sync's count tells, through the level they leave.
    const std::uint8_t c_at_start = 0x02 | (level_at_start ? 0x20 : 0);
    const bool complemented = level_after != level_at_start;
    r.c = static_cast<std::uint8_t>((complemented ? ~c_at_start : c_at_start) ^ 0x03);
    r.h = 0;
    std::size_t next = 0;
    for (;;) {
        // LD-MARKER, LD-8-BITS: eight bits into L; LD A,CB; CP B; RL L; LD B,B0.
        if (next == block.size()) {
            // The tape has no more bits: LD-EDGE counts B up to 0 and returns with NC from
            // INC B, A cleared by the last AND 20 of LD-SAMPLE.
            r.l = 0x01;
            r.a = 0;
            r.b = 0;
            r.f = FLAG_Z | FLAG_H;
            break;
        }
        r.l = block[next++];
        r.b = 0xB0;
        // LD A,H; XOR L; LD H,A; LD A,D; OR E; JR NZ,LD-LOOP.
        r.h ^= r.l;
        r.a = r.d | r.e;
        r.f = sz53p(r.a);
        if (r.a == 0) {
            // LD A,H; CP 01: the carry says whether the parity came out even.
            r.a = r.h;
            r.f = compare_flags(r.a, 0x01);
            break;
        }
        // LD-LOOP: EX AF,AF'; the Z flag of F' is clear until the flag byte has matched.
        std::swap(r.a, r.a2);
        std::swap(r.f, r.f2);
        if (!(r.f & FLAG_Z)) {
            // LD-FLAG: RL C; XOR L; RET NZ; LD A,C; RRA; LD C,A; INC DE; JR LD-DEC.
            const auto carry_in = static_cast<std::uint8_t>(r.f & FLAG_C);
            const auto carry_out = static_cast<std::uint8_t>(r.c >> 7);
            r.c = static_cast<std::uint8_t>((r.c << 1) | carry_in);
            r.a ^= r.l;
            r.f = sz53p(r.a);
            if (r.a != 0)
                break;
            const auto low = static_cast<std::uint8_t>(r.c & 1);
            r.a = static_cast<std::uint8_t>((r.c >> 1) | (carry_out << 7));
            r.f = static_cast<std::uint8_t>((r.f & (FLAG_S | FLAG_Z | FLAG_PV)) | (r.a & FLAGS_XY) |
                                            low);
            r.c = r.a;
        } else if (!(r.f & FLAG_C)) {
            // LD-VERIFY: LD A,(IX+0); XOR L; RET NZ.
            r.a = cpu.read(r.ix) ^ r.l;
            r.f = sz53p(r.a);
            if (r.a != 0)
                break;
            ++r.ix;
            const auto de = static_cast<std::uint16_t>(((r.d << 8) | r.e) - 1);
            r.d = static_cast<std::uint8_t>(de >> 8);
            r.e = static_cast<std::uint8_t>(de);
        } else {
            // LD (IX+0),L; LD-NEXT: INC IX; LD-DEC: DEC DE.
            cpu.write(r.ix, r.l);
            ++r.ix;
            const auto de = static_cast<std::uint16_t>(((r.d << 8) | r.e) - 1);
            r.d = static_cast<std::uint8_t>(de >> 8);
            r.e = static_cast<std::uint8_t>(de);
        }
        // EX AF,AF'; LD B,B2.
        std::swap(r.a, r.a2);
        std::swap(r.f, r.f2);
        r.b = 0xB2;
    }
    z.af = static_cast<std::uint16_t>((r.a << 8) | r.f);
    z.af2 = static_cast<std::uint16_t>((r.a2 << 8) | r.f2);
    z.bc = static_cast<std::uint16_t>((r.b << 8) | r.c);
    z.de = static_cast<std::uint16_t>((r.d << 8) | r.e);
    z.hl = static_cast<std::uint16_t>((r.h << 8) | r.l);
    z.ix = r.ix;
    // Every way out of LD-BYTES is a RET to SA/LD-RET, which LD-BYTES pushed.
    z.pc = LD_BYTES_RET;
}

}  // namespace mirva::machine
