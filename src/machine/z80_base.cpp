// SPDX-License-Identifier: GPL-3.0-or-later
// The unprefixed instructions, and their DD and FD forms, in which HL, H and L stand for IX or
// IY and their halves, and (HL) for (IX+d) or (IY+d). T-state counts: fetch_opcode() adds the 4
// of each M1 cycle, every case the rest of its instruction.
#include <utility>

#include "machine/z80_alu.h"

namespace mirva::machine {

namespace {

// Maps INDEX to the 16-bit register that stands for HL: 0 gives HL, 1 IX and 2 IY, matching
// execute_indexed, which passes 1 for DD and 2 for FD. It returns a reference, so callers read and
// write the chosen register through the same call.
template <int INDEX>
std::uint16_t& index_register(Z80Registers& g) {
    if constexpr (INDEX == 0)
        return g.hl;
    else if constexpr (INDEX == 1)
        return g.ix;
    else
        return g.iy;
}

// CODE is a register's number in an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6 is memory).
template <int CODE, int INDEX>
std::uint8_t get8(Z80Registers& g) {
    // Codes 4 and 5 go through index_register, so in DD and FD forms H and L read as the halves of
    // IX or IY. Any code not matched above, which in practice is 7, reads A. Code 6 is never
    // passed, because each row macro gives (HL) its own case.
    if constexpr (CODE == 0)
        return high_byte(g.bc);
    else if constexpr (CODE == 1)
        return low_byte(g.bc);
    else if constexpr (CODE == 2)
        return high_byte(g.de);
    else if constexpr (CODE == 3)
        return low_byte(g.de);
    else if constexpr (CODE == 4)
        return high_byte(index_register<INDEX>(g));
    else if constexpr (CODE == 5)
        return low_byte(index_register<INDEX>(g));
    else
        return high_byte(g.af);
}

// Mirrors get8 case for case: codes 4 and 5 write the high or low half of the index register, and
// the last branch writes A.
template <int CODE, int INDEX>
void set8(Z80Registers& g, std::uint8_t value) {
    if constexpr (CODE == 0)
        set_high_byte(g.bc, value);
    else if constexpr (CODE == 1)
        set_low_byte(g.bc, value);
    else if constexpr (CODE == 2)
        set_high_byte(g.de, value);
    else if constexpr (CODE == 3)
        set_low_byte(g.de, value);
    else if constexpr (CODE == 4)
        set_high_byte(index_register<INDEX>(g), value);
    else if constexpr (CODE == 5)
        set_low_byte(index_register<INDEX>(g), value);
    else
        set_high_byte(g.af, value);
}

// CODE is a register pair's number: 0 BC, 1 DE, 2 HL (or the index), 3 SP (AF for PUSH/POP).
template <int CODE, int INDEX>
std::uint16_t& pair(Z80Registers& g) {
    // Code 3 always gives SP. PUSH and POP name their registers in their own cases, so this helper
    // only serves LD rr,nn, INC rr, ADD HL,rr and DEC rr.
    if constexpr (CODE == 0)
        return g.bc;
    else if constexpr (CODE == 1)
        return g.de;
    else if constexpr (CODE == 2)
        return index_register<INDEX>(g);
    else
        return g.sp;
}

// CC: NZ, Z, NC, C, PO, PE, P, M.
template <int CC>
bool condition(std::uint16_t af) {
    // CC >> 1 picks the flag: 0 and 1 test Z, 2 and 3 test C, 4 and 5 test P/V, and 6 and 7 test
    // S. The masks reach only F, so A's bits in af never matter.
    constexpr std::uint8_t FLAG[4] = {FLAG_Z, FLAG_C, FLAG_PV, FLAG_S};
    const bool set = (af & FLAG[CC >> 1]) != 0;
    // An odd CC is true when its flag is set, an even CC when it is clear. For example, CC 5 (PE)
    // tests FLAG[2] = P/V and is true if it is set, while CC 2 (NC) tests FLAG[1] = C and is true
    // if it is clear.
    return (CC & 1) ? set : !set;
}

}  // namespace

// Eight cases of a row of the table, one per register code, and the (HL) case given.
#define Z80_ROW(first, register_case, ...) \
    register_case(first + 0, 0);           \
    register_case(first + 1, 1);           \
    register_case(first + 2, 2);           \
    register_case(first + 3, 3);           \
    register_case(first + 4, 4);           \
    register_case(first + 5, 5);           \
    case first + 6:                        \
        __VA_ARGS__;                       \
        break;                             \
        register_case(first + 7, 7)

// The destination is bits 5-3 of the opcode and the source is the row's register code. For
// example, 0x41 gives (0x41 >> 3) & 7 = 0, so B is loaded from C (LD B,C). Both operands go
// through INDEX, so in a DD form 0x64 copies IX's high half onto itself.
#define Z80_LD_CASE(opcode, source)                                  \
    case opcode:                                                     \
        set8<((opcode) >> 3) & 7, INDEX>(g, get8<source, INDEX>(g)); \
        break
// In the (HL) case the destination uses INDEX 0, so LD H,(IX+d) loads the real H and not IX's high
// half. The added 3 T-states are the memory read. The 0x70 row is not built this way: it holds the
// stores and HALT.
#define Z80_LD_FROM_MEMORY(destination)                                                       \
    Z80_ROW(0x40 + 8 * (destination), Z80_LD_CASE, set8<destination, 0>(g, peek(operand(8))); \
            tstates += 3)
// The operation is bits 5-3 of the opcode. For example, 0xA8 gives (0xA8 >> 3) & 7 = 5, which is
// XOR, with source code 0, so the case is XOR B.
#define Z80_ALU_CASE(opcode, source)                      \
    case opcode:                                          \
        alu<((opcode) >> 3) & 7>(get8<source, INDEX>(g)); \
        break
// The (HL) column reads memory at operand(8), so the IX/IY form pays for the displacement, and it
// adds 3 T-states for the read.
#define Z80_ALU_ROW(operation) \
    Z80_ROW(0x80 + 8 * (operation), Z80_ALU_CASE, alu<operation>(peek(operand(8))); tstates += 3)
// The source uses INDEX 0, so LD (IX+d),H stores the real H and not IX's high half.
#define Z80_LD_TO_MEMORY(opcode, source)      \
    case opcode:                              \
        poke(operand(8), get8<source, 0>(g)); \
        tstates += 3;                         \
        break
// INC r, DEC r and LD r,n for register code r.
#define Z80_REGISTER_CASES(code)                               \
    case 0x04 + 8 * (code):                                    \
        set8<code, INDEX>(g, increment(get8<code, INDEX>(g))); \
        break;                                                 \
    case 0x05 + 8 * (code):                                    \
        set8<code, INDEX>(g, decrement(get8<code, INDEX>(g))); \
        break;                                                 \
    case 0x06 + 8 * (code):                                    \
        set8<code, INDEX>(g, fetch_byte());                    \
        tstates += 3;                                          \
        break
// LD rr,nn, INC rr, ADD HL,rr and DEC rr.
#define Z80_PAIR_CASES(code)                                                              \
    case 0x01 + 16 * (code):                                                              \
        pair<code, INDEX>(g) = fetch_word();                                              \
        tstates += 6;                                                                     \
        break;                                                                            \
    case 0x03 + 16 * (code):                                                              \
        ++pair<code, INDEX>(g);                                                           \
        tstates += 2;                                                                     \
        break;                                                                            \
    case 0x09 + 16 * (code):                                                              \
        index_register<INDEX>(g) = add16(index_register<INDEX>(g), pair<code, INDEX>(g)); \
        tstates += 7;                                                                     \
        break;                                                                            \
    case 0x0B + 16 * (code):                                                              \
        --pair<code, INDEX>(g);                                                           \
        tstates += 2;                                                                     \
        break
// JR cc (for NZ, Z, NC and C only).
#define Z80_JR_CASE(cc)                                              \
    case 0x20 + 8 * (cc): {                                          \
        const auto offset = static_cast<std::int8_t>(fetch_byte());  \
        tstates += 3;                                                \
        if (condition<cc>(g.af)) {                                   \
            g.pc = g.wz = static_cast<std::uint16_t>(g.pc + offset); \
            tstates += 5;                                            \
            if (INDEX == 0 && (cc) == 0 && offset == -3)             \
                skip_countdown();                                    \
            else if (INDEX == 0 && (cc) == 0 && offset == -5)        \
                skip_pair_countdown();                               \
        }                                                            \
        break;                                                       \
    }
// RET cc, JP cc, CALL cc and RST.
#define Z80_CONDITION_CASES(cc)    \
    case 0xC0 + 8 * (cc):          \
        tstates += 1;              \
        if (condition<cc>(g.af)) { \
            g.pc = g.wz = pop();   \
            tstates += 6;          \
        }                          \
        break;                     \
    case 0xC2 + 8 * (cc):          \
        g.wz = fetch_word();       \
        tstates += 6;              \
        if (condition<cc>(g.af))   \
            g.pc = g.wz;           \
        break;                     \
    case 0xC4 + 8 * (cc):          \
        g.wz = fetch_word();       \
        tstates += 6;              \
        if (condition<cc>(g.af)) { \
            push(g.pc);            \
            g.pc = g.wz;           \
            tstates += 7;          \
        }                          \
        break;                     \
    case 0xC7 + 8 * (cc):          \
        push(g.pc);                \
        g.pc = g.wz = 8 * (cc);    \
        tstates += 7;              \
        break

// Inlined into the loops that run instructions (run() and step()), so that each instruction is
// dispatched from the loop itself; the DD and FD forms go through execute_indexed.
template <int INDEX>
[[gnu::always_inline]] inline void Z80::execute_base(std::uint8_t opcode) {
    // A short alias, which the macros above rely on by name.
    Z80Registers& g = registers;
    // The address of a (HL) operand; for (IX+d), the displacement is fetched and the sum takes
    // index_cycles more T-states (8 in most instructions, 5 in LD (IX+d),n).
    auto operand = [&](unsigned index_cycles) -> std::uint16_t {
        // The plain form has no displacement byte and no extra T-states, so index_cycles goes
        // unused.
        if constexpr (INDEX == 0) {
            (void)index_cycles;
            return g.hl;
        } else {
            // The displacement is signed, and the sum wraps at 16 bits. For example, IX = 0x0001
            // with d = 0xFE (-2) gives address 0xFFFF. WZ keeps that address.
            const auto offset = static_cast<std::int8_t>(fetch_byte());
            g.wz = static_cast<std::uint16_t>(index_register<INDEX>(g) + offset);
            tstates += index_cycles;
            return g.wz;
        }
    };
    // Each of the 256 opcodes has a case, either written out below or produced by the row macros.
    switch (opcode) {
        Z80_LD_FROM_MEMORY(0);
        Z80_LD_FROM_MEMORY(1);
        Z80_LD_FROM_MEMORY(2);
        Z80_LD_FROM_MEMORY(3);
        Z80_LD_FROM_MEMORY(4);
        Z80_LD_FROM_MEMORY(5);
        Z80_LD_FROM_MEMORY(7);
        Z80_LD_TO_MEMORY(0x70, 0);
        Z80_LD_TO_MEMORY(0x71, 1);
        Z80_LD_TO_MEMORY(0x72, 2);
        Z80_LD_TO_MEMORY(0x73, 3);
        Z80_LD_TO_MEMORY(0x74, 4);
        Z80_LD_TO_MEMORY(0x75, 5);
        Z80_LD_TO_MEMORY(0x77, 7);
        case 0x76:  // HALT: PC stays on it until an interrupt.
            // run() and step() test halted before fetching and call run_halted instead, so the
            // HALT byte is not fetched again while halted stays set.
            g.halted = true;
            --g.pc;
            break;
            // Rows 0x80-0xBF: the eight operations, each over the eight register codes and (HL).
            Z80_ALU_ROW(0);
            Z80_ALU_ROW(1);
            Z80_ALU_ROW(2);
            Z80_ALU_ROW(3);
            Z80_ALU_ROW(4);
            Z80_ALU_ROW(5);
            Z80_ALU_ROW(6);
            Z80_ALU_ROW(7);
            // INC, DEC and LD n for every register code except 6. The (HL) forms are cases
            // 0x34-0x36 further down, because they need an operand address.
            Z80_REGISTER_CASES(0);
            Z80_REGISTER_CASES(1);
            Z80_REGISTER_CASES(2);
            Z80_REGISTER_CASES(3);
            Z80_REGISTER_CASES(4);
            Z80_REGISTER_CASES(5);
            Z80_REGISTER_CASES(7);
            // With pair code 2, pair<2, INDEX> is the index register itself, so DD 29 adds IX to
            // IX.
            Z80_PAIR_CASES(0);
            Z80_PAIR_CASES(1);
            Z80_PAIR_CASES(2);
            Z80_PAIR_CASES(3);
            // For the plain form, a taken JR NZ with offset -3 jumps back to the single byte just
            // before the JR, and one with offset -5 jumps to the three bytes before it. These two
            // shapes are handed to skip_countdown and skip_pair_countdown.
            Z80_JR_CASE(0);
            Z80_JR_CASE(1);
            Z80_JR_CASE(2);
            Z80_JR_CASE(3);
            // JP cc and CALL cc fetch their address into WZ and spend its 6 T-states even when the
            // condition fails. RST jumps to 8 * cc, so cc 7 gives 0x38.
            Z80_CONDITION_CASES(0);
            Z80_CONDITION_CASES(1);
            Z80_CONDITION_CASES(2);
            Z80_CONDITION_CASES(3);
            Z80_CONDITION_CASES(4);
            Z80_CONDITION_CASES(5);
            Z80_CONDITION_CASES(6);
            Z80_CONDITION_CASES(7);
        // operand() runs once, so in the indexed form the displacement is fetched once and the
        // same address is read and then written.
        case 0x34: {  // INC (HL)
            const std::uint16_t address = operand(8);
            poke(address, increment(peek(address)));
            tstates += 7;
            break;
        }
        case 0x35: {  // DEC (HL)
            const std::uint16_t address = operand(8);
            poke(address, decrement(peek(address)));
            tstates += 7;
            break;
        }
        // operand(5) must come before fetch_byte(), because in DD 36 d n the displacement precedes
        // the immediate. Swapping the two calls would store d at an address computed from n.
        case 0x36: {  // LD (HL),n
            const std::uint16_t address = operand(5);
            poke(address, fetch_byte());
            tstates += 6;
            break;
        }
        case 0x00:  // NOP
            break;
        // WZ's low byte is the address plus one, wrapped within 8 bits, and its high byte is A.
        // For example, BC = 0x12FF with A = 0x56 gives WZ = 0x5600.
        case 0x02:  // LD (BC),A
        case 0x12:  // LD (DE),A
        {
            const std::uint16_t address = opcode == 0x02 ? g.bc : g.de;
            poke(address, high_byte(g.af));
            g.wz = static_cast<std::uint16_t>(((address + 1) & 0xFF) | (g.af & 0xFF00));
            tstates += 3;
            break;
        }
        // Unlike the store, WZ here is the full 16-bit address plus one.
        case 0x0A:  // LD A,(BC)
        case 0x1A:  // LD A,(DE)
        {
            const std::uint16_t address = opcode == 0x0A ? g.bc : g.de;
            set_a(peek(address));
            g.wz = static_cast<std::uint16_t>(address + 1);
            tstates += 3;
            break;
        }
        // S, Z and P/V stay, H and N clear, and Y and X come from the new A. For RLA with A = 0x80
        // and carry set, result is 0x101: the cast leaves A = 0x01, and carry becomes 1.
        case 0x07:  // RLCA
        case 0x0F:  // RRCA
        case 0x17:  // RLA
        case 0x1F:  // RRA
        {
            const unsigned a = high_byte(g.af);
            unsigned result = 0;
            unsigned carry = 0;
            if (opcode == 0x07) {
                carry = a >> 7;
                result = (a << 1) | carry;
            } else if (opcode == 0x0F) {
                carry = a & 1;
                result = (a >> 1) | (carry << 7);
            } else if (opcode == 0x17) {
                carry = a >> 7;
                result = (a << 1) | (g.af & FLAG_C);
            } else {
                carry = a & 1;
                result = (a >> 1) | ((g.af & FLAG_C) << 7);
            }
            set_a(static_cast<std::uint8_t>(result));
            set_flags(static_cast<std::uint8_t>((g.af & (FLAG_S | FLAG_Z | FLAG_PV)) |
                                                (result & FLAGS_XY) | carry));
            break;
        }
        case 0x08:  // EX AF,AF'
            std::swap(g.af, g.af2);
            break;
        // B is decremented without touching F. The first 4 T-states are the extra cycle plus the
        // displacement read. Offset -2 lands back on the DJNZ itself, and only that tight loop
        // goes to skip_countdown.
        case 0x10: {  // DJNZ
            const auto offset = static_cast<std::int8_t>(fetch_byte());
            tstates += 4;
            set_high_byte(g.bc, static_cast<std::uint8_t>(high_byte(g.bc) - 1));
            if (high_byte(g.bc) != 0) {
                g.pc = g.wz = static_cast<std::uint16_t>(g.pc + offset);
                tstates += 5;
                if (INDEX == 0 && offset == -2)
                    skip_countdown();
            }
            break;
        }
        // 3 T-states read the displacement and 5 add it. JR is never conditional, so it always
        // takes both.
        case 0x18: {  // JR
            const auto offset = static_cast<std::int8_t>(fetch_byte());
            g.pc = g.wz = static_cast<std::uint16_t>(g.pc + offset);
            tstates += 8;
            break;
        }
        // In DD and FD forms this stores IX or IY, low byte first through write_word.
        case 0x22: {  // LD (nn),HL
            const std::uint16_t address = fetch_word();
            write_word(address, index_register<INDEX>(g));
            g.wz = static_cast<std::uint16_t>(address + 1);
            tstates += 12;
            break;
        }
        case 0x2A: {  // LD HL,(nn)
            const std::uint16_t address = fetch_word();
            index_register<INDEX>(g) = read_word(address);
            g.wz = static_cast<std::uint16_t>(address + 1);
            tstates += 12;
            break;
        }
        case 0x27:
            daa();
            break;
        // S, Z, P/V and C stay, H and N are set, and Y and X come from the inverted A.
        case 0x2F: {  // CPL
            const auto a = static_cast<std::uint8_t>(~high_byte(g.af));
            set_a(a);
            set_flags(static_cast<std::uint8_t>((g.af & (FLAG_S | FLAG_Z | FLAG_PV | FLAG_C)) |
                                                (a & FLAGS_XY) | FLAG_H | FLAG_N));
            break;
        }
        // WZ is built the same way as for LD (BC),A: the low byte is the address plus one within 8
        // bits, and the high byte is A.
        case 0x32: {  // LD (nn),A
            const std::uint16_t address = fetch_word();
            poke(address, high_byte(g.af));
            g.wz = static_cast<std::uint16_t>(((address + 1) & 0xFF) | (g.af & 0xFF00));
            tstates += 9;
            break;
        }
        case 0x3A: {  // LD A,(nn)
            const std::uint16_t address = fetch_word();
            set_a(peek(address));
            g.wz = static_cast<std::uint16_t>(address + 1);
            tstates += 9;
            break;
        }
        case 0x37:  // SCF
        case 0x3F:  // CCF
        {
            // Y and X: from A alone after an instruction that set the flags, else from A | F.
            const unsigned f = low_byte(g.af);
            // last_q_ holds the flags the previous instruction wrote through set_flags, or 0 if it
            // wrote none. If F is unchanged since then, the XOR cancels and only A counts; if
            // last_q_ is 0, F's own bits are ORed in.
            const unsigned xy = ((last_q_ ^ f) | high_byte(g.af)) & FLAGS_XY;
            // SCF always sets C. CCF moves the old carry into H and inverts C: with C set, carry
            // becomes FLAG_H, so C clears and H sets.
            const unsigned carry = opcode == 0x37 ? FLAG_C : ((f & FLAG_C) ? FLAG_H : FLAG_C);
            set_flags(static_cast<std::uint8_t>((f & (FLAG_S | FLAG_Z | FLAG_PV)) | xy | carry));
            break;
        }
        case 0xC1:  // POP rr
        case 0xD1:
        case 0xE1:
        case 0xF1: {
            const std::uint16_t value = pop();
            if (opcode == 0xC1)
                g.bc = value;
            else if (opcode == 0xD1)
                g.de = value;
            else if (opcode == 0xE1)
                index_register<INDEX>(g) = value;
            else
                g.af = value;
            // POP AF writes F straight into af and not through set_flags, so q_ stays 0 for the
            // next SCF or CCF.
            tstates += 6;
            break;
        }
        case 0xC5:  // PUSH rr
            push(g.bc);
            tstates += 7;
            break;
        case 0xD5:
            push(g.de);
            tstates += 7;
            break;
        case 0xE5:
            push(index_register<INDEX>(g));
            tstates += 7;
            break;
        case 0xF5:
            push(g.af);
            tstates += 7;
            break;
        // JP nn always jumps, so WZ and PC both take the fetched address.
        case 0xC3:  // JP nn
            g.pc = g.wz = fetch_word();
            tstates += 6;
            break;
        case 0xC9:  // RET
            g.pc = g.wz = pop();
            tstates += 6;
            break;
        // push(g.pc) runs after fetch_word, so the return address is the byte after the operand.
        case 0xCD:  // CALL nn
            g.wz = fetch_word();
            push(g.pc);
            g.pc = g.wz;
            tstates += 13;
            break;
        // Each template argument equals bits 5-3 of the opcode, from 0xC6 (0, ADD) to 0xFE (7,
        // CP).
        case 0xC6:  // ALU n
            alu<0>(fetch_byte());
            tstates += 3;
            break;
        case 0xCE:
            alu<1>(fetch_byte());
            tstates += 3;
            break;
        case 0xD6:
            alu<2>(fetch_byte());
            tstates += 3;
            break;
        case 0xDE:
            alu<3>(fetch_byte());
            tstates += 3;
            break;
        case 0xE6:
            alu<4>(fetch_byte());
            tstates += 3;
            break;
        case 0xEE:
            alu<5>(fetch_byte());
            tstates += 3;
            break;
        case 0xF6:
            alu<6>(fetch_byte());
            tstates += 3;
            break;
        case 0xFE:
            alu<7>(fetch_byte());
            tstates += 3;
            break;
        // The port is A in the high byte and n in the low byte. ports_ gets the T-state count
        // after the 4 of the opcode fetch and the 3 of the n read. WZ's low byte wraps within 8
        // bits: n = 0xFF gives WZ low byte 0x00.
        case 0xD3: {  // OUT (n),A: the I/O cycle starts after 7 T-states.
            const std::uint8_t a = high_byte(g.af);
            const auto low = fetch_byte();
            tstates += 3;
            ports_.out(static_cast<std::uint16_t>((a << 8) | low), a, tstates);
            g.wz = static_cast<std::uint16_t>((a << 8) | ((low + 1) & 0xFF));
            tstates += 4;
            break;
        }
        // IN A,(n) changes no flags. WZ is the port plus one, carried across all 16 bits.
        case 0xDB: {  // IN A,(n): the I/O cycle starts after 7 T-states.
            const auto port = static_cast<std::uint16_t>((g.af & 0xFF00) | fetch_byte());
            tstates += 3;
            set_a(ports_.in(port, tstates));
            g.wz = static_cast<std::uint16_t>(port + 1);
            tstates += 4;
            break;
        }
        // AF is not swapped here; EX AF,AF' does that.
        case 0xD9:  // EXX
            std::swap(g.bc, g.bc2);
            std::swap(g.de, g.de2);
            std::swap(g.hl, g.hl2);
            break;
        case 0xE3: {  // EX (SP),HL
            const std::uint16_t value = read_word(g.sp);
            write_word(g.sp, index_register<INDEX>(g));
            // WZ takes the word read from the stack, the same value that goes into the register.
            index_register<INDEX>(g) = g.wz = value;
            tstates += 15;
            break;
        }
        // No T-states are added and WZ is left unchanged.
        case 0xE9:  // JP (HL)
            g.pc = index_register<INDEX>(g);
            break;
        case 0xEB:  // EX DE,HL: never IX or IY.
            std::swap(g.de, g.hl);
            break;
        case 0xF9:  // LD SP,HL
            g.sp = index_register<INDEX>(g);
            tstates += 2;
            break;
        case 0xF3:  // DI
            g.iff1 = g.iff2 = false;
            break;
        // after_ei_ is the same flag the prefix case sets below. execute_one and run_halted clear
        // it at the start of the next step.
        case 0xFB:  // EI
            g.iff1 = g.iff2 = true;
            after_ei_ = true;
            break;
        // In DD CB d op the displacement comes before the last opcode byte, so it is read here
        // with fetch_byte, which does not count R. The address wraps at 16 bits.
        case 0xCB:
            if constexpr (INDEX == 0) {
                execute_cb();
            } else {
                const auto offset = static_cast<std::int8_t>(fetch_byte());
                execute_index_cb(static_cast<std::uint16_t>(index_register<INDEX>(g) + offset));
            }
            break;
        case 0xED:
            execute_ed();
            break;
        case 0xDD:
        case 0xFD: {
            // A prefix. Followed by another prefix, it acts as a NOP of its own and the step ends
            // (so that a run of prefixes is not one endless instruction, and no interrupt comes
            // between a prefix and its instruction).
            if constexpr (INDEX != 0)
                break;  // Unreachable: the first prefix ends the step before a second.
            // peek leaves the next byte at PC. A following prefix, or ED, then starts the next
            // step unprefixed.
            const std::uint8_t next = peek(g.pc);
            if (next == 0xDD || next == 0xFD || next == 0xED) {
                after_ei_ = true;
                break;
            }
            // The second M1 cycle adds 4 more T-states and counts R again, so a DD-prefixed
            // instruction counts R twice.
            execute_indexed(opcode == 0xDD, fetch_opcode());
            break;
        }
    }
}

// true selects IX (DD) and false selects IY (FD). Both instantiations sit behind this out-of-line
// call, so the plain dispatch loop only inlines INDEX 0.
void Z80::execute_indexed(bool ix, std::uint8_t opcode) {
    if (ix)
        execute_base<1>(opcode);
    else
        execute_base<2>(opcode);
}

// The order matters: last_q_ saves the previous instruction's flags before q_ is zeroed, so an
// instruction that never calls set_flags leaves q_ at 0.
[[gnu::always_inline]] inline void Z80::execute_one() {
    after_ei_ = false;
    last_q_ = q_;
    q_ = 0;
    execute_base<0>(fetch_opcode());
}

Z80::Stop Z80::run(std::uint64_t limit) {
    // resume_at_ holds the PC where the last breakpoint stopped. It is consumed here, so only the
    // first instruction of this call may run past that breakpoint.
    const std::int32_t resume_at = resume_at_;
    resume_at_ = -1;
    run_limit_ = limit;
    bool first = true;
    while (tstates < limit) {
        if (registers.halted) {
            // The NOP count rounds up so that tstates reaches the limit. For example, tstates 10
            // and limit 20 give (10 + 3) / 4 = 3 NOPs, ending at 22, up to 3 T-states past the
            // limit.
            run_halted((limit - tstates + 3) / 4);
            break;
        }
        const std::uint16_t pc = registers.pc;
        // The check comes before execution, so a stop leaves the instruction at pc unrun.
        // quiet_breakpoint is ignored only while tstates is below quiet_until.
        if (breakpoints[pc] && !(first && pc == resume_at) &&
            !(pc == quiet_breakpoint && tstates < quiet_until)) {
            resume_at_ = pc;
            run_limit_ = 0;
            return Stop::Breakpoint;
        }
        // After the first instruction, a loop that comes back to resume_at stops there again.
        first = false;
        execute_one();
    }
    // run_limit_ holds the limit only while run() is executing and is zeroed on both exits.
    run_limit_ = 0;
    return Stop::Limit;
}

// Each NOP costs 4 T-states and counts R once, and halted is left set. For example, R = 0x7F with
// 3 NOPs gives (0x7F + 3) & 0x7F = 0x02, with bit 7 kept.
void Z80::run_halted(std::uint64_t nops) {
    tstates += 4 * nops;
    registers.r = count_r(registers.r, nops);
    after_ei_ = false;
    q_ = 0;
}

// Runs one instruction, or one halted NOP of 4 T-states, and checks no breakpoint or limit.
void Z80::step() {
    if (registers.halted)
        run_halted(1);
    else
        execute_one();
}

}  // namespace mirva::machine
