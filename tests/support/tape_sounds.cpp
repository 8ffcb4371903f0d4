// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tape_sounds.h"

#include "base/byte_source.h"
#include "containers/pzx.h"
#include "containers/tap.h"
#include "containers/tzx.h"
#include "machine/tape_signal.h"

namespace mirva::testing {

namespace {

Bytes words(std::initializer_list<std::uint16_t> values) {
    // Each value becomes two bytes, low byte first.
    Bytes bytes;
    for (std::uint16_t value : values)
        bytes = bytes + little_endian_bytes(value, 2);
    return bytes;
}

// Each entry is a flags byte followed by exactly `pulses` 16-bit lengths, with shorter symbols
// padded with zeros so all entries are 1 + 2 * pulses bytes. With pulses = 2, {0, {855}} becomes
// 00 57 03 00 00.
Bytes symbol_table(const std::vector<Symbol>& symbols, std::size_t pulses) {
    Bytes table;
    for (const Symbol& symbol : symbols) {
        table.push_back(symbol.flags);
        for (std::size_t i = 0; i < pulses; ++i)
            table = table + little_endian_bytes(i < symbol.pulses.size() ? symbol.pulses[i] : 0, 2);
    }
    return table;
}

std::size_t most_pulses(const std::vector<Symbol>& symbols) {
    // An empty list gives 0.
    std::size_t most = 0;
    for (const Symbol& symbol : symbols)
        most = std::max(most, symbol.pulses.size());
    return most;
}

Bytes with_length(std::uint8_t id, const Bytes& body) {
    // This suits blocks whose 32-bit length follows the ID directly; the length counts the body
    // alone.
    return Bytes{id} + little_endian_bytes(body.size(), 4) + body;
}

}  // namespace

Bytes tzx_rom_block(const Bytes& data, std::uint16_t pause_ms) {
    // This is the standard-speed block with a pause of the caller's choosing; the 16-bit length
    // keeps only the low bits of the size.
    return Bytes{0x10} + words({pause_ms}) + little_endian_bytes(data.size(), 2) + data;
}

Bytes tzx_turbo(std::initializer_list<std::uint16_t> timings, std::uint8_t last_bits,
                std::uint16_t pause_ms, const Bytes& data) {
    // The timings count is not checked, so the block follows the turbo layout only when six are
    // given.
    return Bytes{0x11} + words(timings) + Bytes{last_bits} + words({pause_ms}) +
           little_endian_bytes(data.size(), 3) + data;
}

Bytes tzx_pure_data(std::uint16_t zero, std::uint16_t one, std::uint8_t last_bits,
                    std::uint16_t pause_ms, const Bytes& data) {
    return Bytes{0x14} + words({zero, one}) + Bytes{last_bits} + words({pause_ms}) +
           little_endian_bytes(data.size(), 3) + data;
}

Bytes tzx_pure_tone(std::uint16_t pulse, std::uint16_t count) {
    // The block holds the pulse length, then the number of pulses.
    return Bytes{0x12} + words({pulse, count});
}

Bytes tzx_pulses(std::initializer_list<std::uint16_t> pulses) {
    // The count byte is the list size truncated to 8 bits.
    return Bytes{0x13, static_cast<std::uint8_t>(pulses.size())} + words(pulses);
}

Bytes tzx_direct(std::uint16_t sample, std::uint16_t pause_ms, std::uint8_t last_bits,
                 const Bytes& samples) {
    // The sample length in T-states comes before the pause, the used bits of the last byte and the
    // 24-bit sample count.
    return Bytes{0x15} + words({sample, pause_ms}) + Bytes{last_bits} +
           little_endian_bytes(samples.size(), 3) + samples;
}

Bytes tzx_csw(std::uint16_t pause_ms, std::uint32_t rate, std::uint8_t compression,
              std::uint32_t pulses, const Bytes& data) {
    // The fixed fields take 2 + 3 + 1 + 4 = 10 bytes, which with_length counts together with the
    // data.
    return with_length(0x18, words({pause_ms}) + little_endian_bytes(rate, 3) + Bytes{compression} +
                                 little_endian_bytes(pulses, 4) + data);
}

Bytes tzx_generalized(std::uint16_t pause_ms, const std::vector<Symbol>& pilot_symbols,
                      const std::vector<std::pair<std::uint8_t, std::uint16_t>>& runs,
                      const std::vector<Symbol>& data_symbols, std::uint32_t data_count,
                      const Bytes& stream) {
    // Each table's width is its longest symbol, and shorter symbols are padded out to it.
    const std::size_t pilot_pulses = most_pulses(pilot_symbols);
    const std::size_t data_pulses = most_pulses(data_symbols);
    // The fields are the pause, the number of pilot runs, the pilot pulses per symbol, the pilot
    // symbol count, the data symbol total and the data pulses per symbol and symbol count; the
    // counts are truncated to a byte.
    Bytes body = words({pause_ms}) + little_endian_bytes(runs.size(), 4) +
                 Bytes{static_cast<std::uint8_t>(pilot_pulses),
                       static_cast<std::uint8_t>(pilot_symbols.size())} +
                 little_endian_bytes(data_count, 4) +
                 Bytes{static_cast<std::uint8_t>(data_pulses),
                       static_cast<std::uint8_t>(data_symbols.size())};
    // The pilot table is written only when there are runs to use it, and the data table only when
    // data_count is above 0.
    if (!runs.empty())
        body = body + symbol_table(pilot_symbols, pilot_pulses);
    for (const auto& [symbol, count] : runs)
        body = body + Bytes{symbol} + little_endian_bytes(count, 2);
    if (data_count > 0)
        body = body + symbol_table(data_symbols, data_pulses);
    // The stream is appended as given and is not checked against data_count.
    return with_length(0x19, body + stream);
}

Bytes tzx_pause(std::uint16_t ms) {
    return Bytes{0x20} + words({ms});
}

Bytes tzx_group(std::string_view name) {
    // The name's length byte is its size truncated to 8 bits.
    return Bytes{0x21, static_cast<std::uint8_t>(name.size())} + Bytes(name.begin(), name.end());
}

Bytes tzx_group_end() {
    return Bytes{0x22};
}

Bytes tzx_jump(std::int16_t offset) {
    // The cast keeps the two's-complement bits, so -2 is written FE FF.
    return Bytes{0x23} + words({static_cast<std::uint16_t>(offset)});
}

Bytes tzx_loop(std::uint16_t count) {
    return Bytes{0x24} + words({count});
}

Bytes tzx_loop_end() {
    return Bytes{0x25};
}

Bytes tzx_call(std::initializer_list<std::int16_t> offsets) {
    // A 16-bit count of calls comes first, then one signed offset per call.
    Bytes bytes = Bytes{0x26} + words({static_cast<std::uint16_t>(offsets.size())});
    for (std::int16_t offset : offsets)
        bytes = bytes + words({static_cast<std::uint16_t>(offset)});
    return bytes;
}

Bytes tzx_return() {
    return Bytes{0x27};
}

Bytes tzx_select(std::initializer_list<std::int16_t> offsets) {
    Bytes choices{static_cast<std::uint8_t>(offsets.size())};
    for (std::int16_t offset : offsets)
        choices = choices + words({static_cast<std::uint16_t>(offset)}) + Bytes{1, 'x'};
    return Bytes{0x28} + little_endian_bytes(choices.size(), 2) + choices;
}

Bytes tzx_stop_48k() {
    // The 0x2A block's 32-bit length is always zero.
    return Bytes{0x2A, 0, 0, 0, 0};
}

Bytes tzx_level(bool high) {
    // The body is one level byte, so the length field is 1.
    return with_length(0x2B, Bytes{high ? std::uint8_t{1} : std::uint8_t{0}});
}

Bytes tzx_text(std::string_view text) {
    return Bytes{0x30, static_cast<std::uint8_t>(text.size())} + Bytes(text.begin(), text.end());
}

Bytes tzx_hardware(std::initializer_list<std::uint8_t> entries) {
    // Entries come in threes, so the count is entries / 3; leftover bytes are still appended.
    return Bytes{0x33, static_cast<std::uint8_t>(entries.size() / 3)} + Bytes(entries);
}

Bytes tzx_glue() {
    // After the 0x5A ID come the rest of the TZX signature and version 1.20, nine bytes.
    return Bytes{0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
}

Bytes pzx_pulses(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries) {
    Bytes body;
    for (const auto& [count, length] : entries) {
        // A count of 1 gets no prefix; larger counts go in a word of their own with bit 15 set.
        if (count > 1)
            body = body + words({static_cast<std::uint16_t>(0x8000 | count)});
        // Lengths from 0x8000 take two words, the high bits with bit 15 set and then the low 16
        // bits: (3, 0x12345) gives 03 80 01 80 45 23.
        if (length >= 0x8000)
            body = body + words({static_cast<std::uint16_t>(0x8000 | (length >> 16)),
                                 static_cast<std::uint16_t>(length)});
        else
            body = body + words({static_cast<std::uint16_t>(length)});
    }
    return pzx_block("PULS", body);
}

Bytes pzx_data(bool initial_high, std::uint32_t bit_count, std::uint16_t tail,
               std::initializer_list<std::uint16_t> zero, std::initializer_list<std::uint16_t> one,
               const Bytes& data) {
    // Bit 31 of the count carries the initial level.
    const std::uint32_t bits = bit_count | (initial_high ? 0x8000'0000 : 0);
    // The pulse counts of zero and one bits are bytes, and their pulse lengths follow, zero bits
    // first.
    return pzx_block("DATA", little_endian_bytes(bits, 4) + words({tail}) +
                                 Bytes{static_cast<std::uint8_t>(zero.size()),
                                       static_cast<std::uint8_t>(one.size())} +
                                 words(zero) + words(one) + data);
}

Bytes pzx_pause(std::uint32_t tstates, bool high) {
    // Bit 31 carries the level held through the pause.
    return pzx_block("PAUS", little_endian_bytes(tstates | (high ? 0x8000'0000 : 0), 4));
}

Bytes pzx_stop(bool only_48k) {
    // A word of 1 stops only a 48K machine.
    return pzx_block("STOP", words({only_48k ? std::uint16_t{1} : std::uint16_t{0}}));
}

Bytes pzx_browse(std::string_view text) {
    // The text goes in as it is, without a terminating byte.
    return pzx_block("BRWS", Bytes(text.begin(), text.end()));
}

machine::Tape tape_of(machine::TapeFormat format, const Bytes& bytes) {
    // Every reader is given the name "tape".
    base::MemorySource source(bytes);
    switch (format) {
        case machine::TapeFormat::TAP:
            return containers::read_tap_tape(source, "tape");
        case machine::TapeFormat::TZX:
            return containers::read_tzx_tape(source, "tape");
        case machine::TapeFormat::PZX:
            return containers::read_pzx_tape(source, "tape");
    }
    // A format value outside the three cases gives an empty, default-built tape.
    return {};
}

std::vector<Edge> signal_edges(const machine::Tape& tape, bool is_48k, std::uint64_t resume_after,
                               std::size_t max_edges) {
    machine::TapeSignal signal(tape);
    signal.set_48k(is_48k);
    std::vector<Edge> edges;
    // The list starts low: a signal high at T-state 0 is recorded as an edge at 0, while a low one
    // gives no entry.
    if (signal.level(0))
        edges.push_back({0, true});
    std::uint64_t now = 0;
    while (edges.size() < max_edges) {
        const std::uint64_t edge = signal.next_edge(now);
        if (edge == machine::TapeSignal::NO_EDGE) {
            // With no edge left, the time moves to where the signal halted; the level is read
            // there and thrown away before stopped() is asked.
            now = signal.halt_time();
            (void)signal.level(now);
            // A halt that is not a stop is the end of the tape.
            if (!signal.stopped())
                break;
            // With the default resume_after, a stop at T-state 5000 has the deck restart at
            // 1,005,000.
            now += resume_after;
            signal.play(now);
            // A level is recorded after the restart only when it differs from the last recorded
            // one, or from low when there is none.
            if (signal.level(now) != (edges.empty() ? false : edges.back().level))
                edges.push_back({now, signal.level(now)});
            continue;
        }
        const bool level = signal.level(edge);
        // Edges that leave the level where it was are skipped, so entries always alternate, and
        // max_edges caps the recorded entries rather than the edges visited.
        if (edges.empty() ? level : level != edges.back().level)
            edges.push_back({edge, level});
        now = edge;
    }
    return edges;
}

}  // namespace mirva::testing
