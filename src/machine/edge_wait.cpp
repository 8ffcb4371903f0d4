// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/edge_wait.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "machine/loop_reads.h"

namespace mirva::machine {

namespace {

constexpr std::uint64_t LONGEST_INSTRUCTION = 23;
constexpr std::size_t TRACED_TURNS = 3;
// The registers' bytes as the core keeps them, in one array so that a turn's steps are compared
// and applied alike: the 16-bit registers from AF to MEMPTR in the machine's byte order (PC among
// them, the same at the same point of every turn), then I and R.
constexpr std::size_t PAIR_BYTES = offsetof(Z80Registers, i);
static_assert(offsetof(Z80Registers, af) == 0 && offsetof(Z80Registers, wz) + 2 == PAIR_BYTES &&
              offsetof(Z80Registers, r) == PAIR_BYTES + 1 && REGISTER_BYTES == PAIR_BYTES + 2);
constexpr std::size_t R_BYTE = PAIR_BYTES + 1;  // R counts in its low 7 bits only.
constexpr std::size_t F_BYTE =
    std::endian::native == std::endian::little ? 0 : 1;  // F may not count.

RegisterBytes bytes_of(const Z80Registers& r) {
    RegisterBytes bytes;
    std::memcpy(bytes.data(), &r, REGISTER_BYTES);
    return bytes;
}

void set_bytes(Z80Registers& r, const RegisterBytes& bytes) {
    std::memcpy(static_cast<void*>(&r), bytes.data(), REGISTER_BYTES);
}

// The turns a byte that steps by step from value can make before it reaches 0x00, 0x7F, 0x80 or
// 0xFF, or wraps: the values where an INC, DEC or compare turns a flag.
std::uint64_t turns_before_boundary(std::uint8_t value, std::uint8_t step) {
    const int low = value < 0x80 ? 0x01 : 0x81;
    const int high = value < 0x80 ? 0x7E : 0xFE;
    if (value < low || value > high)
        return 0;
    const int signed_step = step < 0x80 ? step : step - 0x100;
    const int room = signed_step > 0 ? high - value : value - low;
    return static_cast<std::uint64_t>(room / std::abs(signed_step));
}

struct Traced {
    std::uint16_t pc;
    std::uint64_t tstates;
    RegisterBytes registers;
};

}  // namespace

bool changes_only_registers(const Z80& cpu, std::uint16_t address) {
    auto at = [&](int offset) { return cpu.read(static_cast<std::uint16_t>(address + offset)); };
    std::uint8_t op = at(0);
    if (op == 0xDD || op == 0xFD) {
        const std::uint8_t next = at(1);
        if (next == 0xCB)
            return (at(3) & 0xC0) == 0x40;  // Only BIT n,(IX+d) reads without writing.
        if (next == 0xDD || next == 0xFD || next == 0xED)
            return false;
        op = next;
    } else if (op == 0xCB) {
        const std::uint8_t next = at(1);
        return (next & 0x07) != 0x06 || (next & 0xC0) == 0x40;  // (HL) is written but by BIT.
    } else if (op == 0xED) {
        const std::uint8_t next = at(1);
        // IN r,(C); ADC and SBC HL,rr; NEG; LD A,I and LD A,R.
        return (next & 0xC7) == 0x40 || (next & 0xC7) == 0x42 || next == 0x44 || next == 0x57 ||
               next == 0x5F;
    }
    switch (op) {
        case 0x02:
        case 0x12:
        case 0x22:
        case 0x32:  // LD (BC),A; LD (DE),A; LD (nn),HL/A.
        case 0x34:
        case 0x35:
        case 0x36:  // INC, DEC, LD (HL).
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0x74:
        case 0x75:
        case 0x77:
        case 0x76:  // HALT.
        case 0xC5:
        case 0xD5:
        case 0xE5:
        case 0xF5:  // PUSH.
        case 0xCD:
        case 0xC4:
        case 0xCC:
        case 0xD4:
        case 0xDC:
        case 0xE4:
        case 0xEC:
        case 0xF4:
        case 0xFC:  // CALL.
        case 0xC7:
        case 0xCF:
        case 0xD7:
        case 0xDF:
        case 0xE7:
        case 0xEF:
        case 0xF7:
        case 0xFF:  // RST.
        case 0xE3:
        case 0xD3:
        case 0xF3:
        case 0xFB:  // EX (SP),HL; OUT; DI; EI.
            return false;
        default:
            return true;
    }
}

namespace {

// Moves cpu, at the point of a turn, on by whole turns up to the edge or the limit, each turn
// adding steps to the registers; the first port read after the point comes reads_after T-states
// later.
std::uint64_t move_on(Z80& cpu, const LoopShape& shape, std::uint64_t edge, std::uint64_t limit) {
    const RegisterBytes& steps = shape.steps;
    const std::uint64_t turn_tstates = shape.turn_tstates;
    const std::uint64_t reads_after = shape.reads_after;
    const std::uint64_t now = cpu.tstates;
    if (now + reads_after >= edge || now >= limit)
        return 0;
    std::uint64_t skipped =
        std::min((edge - now - reads_after - 1) / turn_tstates + 1, (limit - now) / turn_tstates);
    // The last turn before the edge is run: it recomputes what a turn derives from its counters
    // other than by a fixed step (the address that IN A,(n) leaves in MEMPTR, from A).
    if (!shape.exact)
        skipped = skipped > 0 ? skipped - 1 : 0;
    RegisterBytes moved = bytes_of(cpu.registers);
    for (std::size_t counter = 0; counter < shape.counter_count; ++counter) {
        const std::size_t byte = shape.counters[counter];
        skipped = std::min(skipped, turns_before_boundary(moved[byte], steps[byte]));
    }
    if (skipped == 0)
        return 0;
    // Bytes wrap: only the turns skipped modulo 256 count. Only the counters and R step.
    const auto turns = static_cast<std::uint8_t>(skipped);
    for (std::size_t counter = 0; counter < shape.counter_count; ++counter) {
        const std::size_t byte = shape.counters[counter];
        moved[byte] = static_cast<std::uint8_t>(moved[byte] + turns * steps[byte]);
    }
    const std::uint8_t r = moved[R_BYTE];
    moved[R_BYTE] = static_cast<std::uint8_t>((r & 0x80) | ((r + turns * steps[R_BYTE]) & 0x7F));
    set_bytes(cpu.registers, moved);
    cpu.tstates += skipped * turn_tstates;
    return skipped;
}

// Runs cpu on to the point of a loop met again and through one whole turn, checking that the
// turn takes the path, time and register steps learnt; then moves it on.
LoopShape::Words words_of(const RegisterBytes& bytes) {
    LoopShape::Words words{};
    std::memcpy(words.data(), bytes.data(), REGISTER_BYTES);
    return words;
}

// Whether the registers read by the loop, masked, equal a state seen at the point with level,
// and the loop's code is unchanged.
bool seen_before(const Z80& cpu, const LoopShape& shape, const RegisterBytes& now, bool level) {
    const LoopShape::Words words = words_of(now);
    bool found = false;
    for (std::size_t seen = 0; seen < shape.seen_count && !found; ++seen) {
        found = shape.seen_level[seen] == level;
        for (std::size_t word = 0; word < words.size(); ++word)
            found = found && (words[word] & shape.reads[word]) == shape.seen[seen][word];
    }
    for (std::size_t index = 0; index < shape.length && found; ++index)
        found = instruction_code(cpu, shape.pcs[index]) == shape.codes[index];
    return found;
}

void remember_seen(LoopShape& shape, const RegisterBytes& state, bool level) {
    const LoopShape::Words words = words_of(state);
    LoopShape::Words& kept = shape.seen[shape.seen_next];
    for (std::size_t word = 0; word < words.size(); ++word)
        kept[word] = words[word] & shape.reads[word];
    shape.seen_level[shape.seen_next] = level;
    shape.seen_next = (shape.seen_next + 1) % LoopShape::SEEN_STATES;
    shape.seen_count = std::min(shape.seen_count + 1, LoopShape::SEEN_STATES);
}

std::uint64_t skip_known(Z80& cpu, LoopShape& shape, std::uint64_t edge, std::uint64_t limit,
                         bool level) {
    auto run_to = [&](std::size_t index) {
        if (cpu.tstates + LONGEST_INSTRUCTION >= std::min(edge, limit) ||
            cpu.registers.pc != shape.pcs[index] ||
            instruction_code(cpu, cpu.registers.pc) != shape.codes[index])
            return false;
        cpu.step();
        return true;
    };
    for (std::size_t index = 0; index < shape.point; ++index) {
        if (!run_to(index))
            return 0;
    }
    const RegisterBytes before = bytes_of(cpu.registers);
    // The turn from here is the one seen from the same registers.
    if (shape.reads_known && seen_before(cpu, shape, before, level))
        return move_on(cpu, shape, edge, limit);
    const std::uint64_t started = cpu.tstates;
    for (std::size_t index = shape.point; index < shape.length; ++index) {
        if (!run_to(index))
            return 0;
    }
    for (std::size_t index = 0; index < shape.point; ++index) {
        if (!run_to(index))
            return 0;
    }
    if (cpu.registers.pc != shape.pcs[shape.point] || cpu.tstates - started != shape.turn_tstates)
        return 0;
    const RegisterBytes after = bytes_of(cpu.registers);
    RegisterBytes steps;
    for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte)
        steps[byte] = static_cast<std::uint8_t>(after[byte] - before[byte]);
    steps[R_BYTE] &= 0x7F;
    if (steps != shape.steps)
        return 0;
    if (shape.reads_known)
        remember_seen(shape, before, level);
    return move_on(cpu, shape, edge, limit);
}

}  // namespace

std::optional<std::uint64_t> skip_edge_wait(Z80& cpu, std::uint64_t edge, std::uint64_t limit,
                                            LoopShape& shape, bool level) {
    if (shape.length > 0 && shape.start == cpu.registers.pc)
        return skip_known(cpu, shape, edge, limit, level);
    const std::uint16_t start = cpu.registers.pc;
    std::array<std::array<Traced, MAX_LOOP_INSTRUCTIONS>, TRACED_TURNS> turns;
    std::size_t length = 0;
    for (std::size_t turn = 0; turn < TRACED_TURNS; ++turn) {
        std::size_t index = 0;
        do {
            // Near the edge or the limit the loop is only run; an instruction starting later
            // than this could read the new level.
            if (cpu.tstates + LONGEST_INSTRUCTION >= std::min(edge, limit))
                return 0;
            if (index == MAX_LOOP_INSTRUCTIONS || !changes_only_registers(cpu, cpu.registers.pc))
                return std::nullopt;
            // A turn that goes another way has left the loop, or found its counter at an end.
            if (turn > 0 && (index == length || turns[0][index].pc != cpu.registers.pc))
                return 0;
            turns[turn][index++] = {cpu.registers.pc, cpu.tstates, bytes_of(cpu.registers)};
            cpu.step();
        } while (cpu.registers.pc != start);
        if (turn == 0)
            length = index;
        else if (index != length)
            return 0;
    }
    const std::uint64_t turn_tstates = cpu.tstates - turns[2][0].tstates;
    if (turn_tstates == 0 || turns[1][0].tstates - turns[0][0].tstates != turn_tstates)
        return 0;
    // The point of the turn from which to count: one where every register steps alike in both
    // turns traced, F not at all. The last such point is taken where nothing there comes from
    // the counters but their steps (loop_reads); else the last: F there comes from the turn's
    // own work more often than from a counter (whose X, Y and H flags turn every 8 counts).
    const std::size_t none = length;
    std::size_t point = none;
    RegisterBytes steps{};
    std::array<std::uint16_t, MAX_LOOP_INSTRUCTIONS> pcs{};
    for (std::size_t index = 0; index < length; ++index)
        pcs[index] = turns[0][index].pc;
    LoopReads reads;
    for (std::size_t index = length; index-- > 0 && !reads.exact;) {
        bool alike = true;
        RegisterBytes steps_here{};
        RegisterBytes counters{};
        for (std::size_t byte = 0; byte < REGISTER_BYTES && alike; ++byte) {
            auto first = static_cast<std::uint8_t>(turns[1][index].registers[byte] -
                                                   turns[0][index].registers[byte]);
            auto second = static_cast<std::uint8_t>(turns[2][index].registers[byte] -
                                                    turns[1][index].registers[byte]);
            if (byte == R_BYTE) {
                first &= 0x7F;
                second &= 0x7F;
            }
            alike = first == second && (byte != F_BYTE || first == 0);
            steps_here[byte] = first;
            counters[byte] = first != 0 && byte != R_BYTE ? 0xFF : 0;
        }
        if (!alike)
            continue;
        const LoopReads here = loop_reads(cpu, std::span(pcs.data(), length), index, counters);
        if (point == none || here.exact) {
            point = index;
            steps = steps_here;
            reads = here;
        }
    }
    // Run on to that point of the fourth turn; then each turn skipped reads the port once, the
    // first read coming reads_after T-states after the point.
    for (std::size_t index = 0; index < point; ++index) {
        if (cpu.registers.pc != turns[0][index].pc || cpu.tstates >= edge)
            return 0;
        cpu.step();
    }
    if (cpu.registers.pc != turns[0][point].pc)
        return 0;
    shape.start = start;
    shape.length = length;
    shape.point = point;
    for (std::size_t index = 0; index < length; ++index) {
        shape.pcs[index] = pcs[index];
        shape.codes[index] = instruction_code(cpu, shape.pcs[index]);
    }
    shape.steps = steps;
    shape.counter_count = 0;
    for (std::size_t byte = 0; byte < REGISTER_BYTES; ++byte) {
        if (steps[byte] != 0 && byte != R_BYTE)
            shape.counters[shape.counter_count++] = static_cast<std::uint8_t>(byte);
    }
    shape.turn_tstates = turn_tstates;
    // What the loop reads, but its counters: the path of a turn depends on it (and on the
    // counters only at their ends, where no turn is moved on).
    shape.reads_known = reads.known;
    shape.exact = reads.exact;
    shape.reads = words_of(reads.reads);
    shape.seen_count = shape.seen_next = 0;
    const std::uint64_t point_offset = turns[0][point].tstates - turns[0][0].tstates;
    // The port is read within the first instruction of the turn; its last T-states are a
    // conservative bound of when.
    const std::uint64_t read_offset = turns[0][1 % length].tstates - turns[0][0].tstates;
    shape.reads_after = point == 0 ? read_offset : turn_tstates - point_offset + read_offset;
    return move_on(cpu, shape, edge, limit);
}

}  // namespace mirva::machine
