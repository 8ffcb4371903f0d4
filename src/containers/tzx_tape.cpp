// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "base/failure.h"
#include "containers/tape_file.h"
#include "containers/tzx.h"
#include "containers/tzx_blocks.h"

namespace mirva::containers {

namespace {

std::uint64_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

// Hardware type entries: type 0 is a computer; the 128K models (Sinclair 128K, +2, +2A/+3,
// Pentagon, Spanish +2) used by the tape (1), or a 48K model it does not run on (3).
bool wants_128k(std::span<const std::uint8_t> entries) {
    for (std::size_t at = 0; entries.size() - at >= 3; at += 3) {
        const std::uint8_t type = entries[at], id = entries[at + 1], use = entries[at + 2];
        if (type != 0)
            continue;
        const bool model_128k = id == 3 || id == 4 || id == 5 || id == 8 || id == 0x0E;
        const bool model_48k = id <= 2;
        if ((model_128k && use == 1) || (model_48k && use == 3))
            return true;
    }
    return false;
}

// Whether a generalized data block's body after its pause holds its tables and data: totals
// and shapes, pilot symbols, pilot runs naming those symbols, data symbols, the data stream.
bool generalized_fits(std::span<const std::uint8_t> body) {
    if (body.size() < 12)
        return false;
    const std::uint64_t pilot_symbols = little_endian(body, 0, 4);
    const std::uint64_t pilot_alphabet = body[5] == 0 ? 256 : body[5];
    const std::uint64_t data_symbols = little_endian(body, 6, 4);
    const std::uint64_t data_alphabet = body[11] == 0 ? 256 : body[11];
    std::uint64_t at = 12;
    if (pilot_symbols > 0)
        at += pilot_alphabet * (1 + 2 * std::uint64_t{body[4]});
    if (at > body.size() || pilot_symbols > (body.size() - at) / 3)
        return false;
    for (std::uint64_t run = 0; run < pilot_symbols; ++run) {
        if (body[at + 3 * run] >= pilot_alphabet)
            return false;
    }
    at += 3 * pilot_symbols;
    if (data_symbols > 0)
        at += data_alphabet * (1 + 2 * std::uint64_t{body[10]});
    std::uint64_t symbol_bits = 0;
    while ((std::uint64_t{1} << symbol_bits) < data_alphabet)
        ++symbol_bits;
    return at <= body.size() && (symbol_bits * data_symbols + 7) / 8 <= body.size() - at;
}

// Checks the fields of a block whose body is of the given length, beyond its shape.
bool block_holds_together(std::uint8_t id, std::span<const std::uint8_t> body) {
    switch (id) {
        case 0x18:  // CSW: pause, 24-bit sample rate, compression (1 RLE, 2 Z-RLE), pulses.
            return body.size() >= machine::CSW_FIELDS_BYTES && little_endian(body, 2, 3) > 0 &&
                   (body[5] == 1 || body[5] == 2);
        case 0x19:
            return body.size() >= 2 && generalized_fits(body.subspan(2));
        case 0x28:  // Select: a count, then 3 bytes or more for each choice.
            return !body.empty() && body.size() - 1 >= std::size_t{3} * body[0];
        case 0x2B:  // Signal level: one byte.
            return !body.empty();
        default:
            return true;
    }
}

}  // namespace

machine::Tape read_tzx_tape(base::ByteSource& source, std::string_view path) {
    machine::Tape tape = read_tape_bytes(source, path, machine::TapeFormat::TZX);
    const std::span<const std::uint8_t> bytes = tape.bytes;
    const std::size_t header_bytes = TZX_SIGNATURE.size() + 2;
    if (bytes.size() < header_bytes ||
        !std::equal(TZX_SIGNATURE.begin(), TZX_SIGNATURE.end(), bytes.begin()) ||
        bytes[TZX_SIGNATURE.size()] != 1)
        base::fatal(base::MSG_READ_SOURCE, path);

    for (std::size_t at = header_bytes; at < bytes.size();) {
        const std::uint8_t id = bytes[at];
        const BlockShape& shape = SHAPE_OF_ID[id];
        if (bytes.size() - at - 1 < shape.fixed)
            base::fatal(base::MSG_READ_SOURCE, path);
        const std::size_t body_at = at + 1 + shape.fixed;
        // Below 2^32 times 3: no overflow.
        const std::uint64_t length =
            little_endian(bytes, at + 1 + shape.at, shape.width) * shape.unit;
        if (length > bytes.size() - body_at)
            base::fatal(base::MSG_READ_SOURCE, path);
        const auto body = bytes.subspan(body_at, static_cast<std::size_t>(length));
        if (!block_holds_together(id, body))
            base::fatal(base::MSG_READ_SOURCE, path);
        if (id == 0x33 && wants_128k(body))
            tape.wants_128k = true;
        add_tape_block(tape, at, path);
        at = body_at + static_cast<std::size_t>(length);
    }
    return tape;
}

}  // namespace mirva::containers
