// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <string_view>

#include "base/failure.h"
#include "containers/pzx.h"
#include "containers/tape_file.h"

namespace mirva::containers {

namespace {

// Each block starts with a 4-byte tag and then, at offset 4, the 32-bit little-endian length of
// the body that follows.
inline constexpr std::size_t BLOCK_HEADER_BYTES = 8;

// The caller must ensure that tag.size() bytes lie at at; the 8-byte header check in the reader
// covers the 4-byte tags.
bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (bytes[at + i] != static_cast<std::uint8_t>(tag[i]))
            return false;
    }
    return true;
}

// Whether a DATA block's body holds its fields, its pulses and its bits; a PAUS block's its
// length.
bool block_holds_together(std::span<const std::uint8_t> bytes, std::size_t at,
                          std::span<const std::uint8_t> body) {
    if (tag_is(bytes, at, "PAUS"))
        return body.size() >= 4;
    if (!tag_is(bytes, at, "DATA"))
        return true;
    if (body.size() < 8)
        return false;
    // The top bit of the bit count is masked off, and the sums are done in 64 bits so none can
    // overflow.
    const std::uint64_t bits = base::little_endian_32(body, 0) & 0x7FFF'FFFF;
    const std::uint64_t pulse_bytes = 2 * (std::uint64_t{body[6]} + body[7]);
    // Example: with 20 bits and 2 + 2 pulses, 8 pulse bytes plus 3 bit bytes need a body of at
    // least 19.
    return pulse_bytes + (bits + 7) / 8 <= body.size() - 8;
}

}  // namespace

machine::Tape read_pzx_tape(base::ByteSource& source, std::string_view path) {
    machine::Tape tape = read_tape_bytes(source, path, machine::TapeFormat::PZX);
    const std::span<const std::uint8_t> bytes = tape.bytes;
    // An empty file still enters the loop, where it fails the header check.
    for (std::size_t at = 0; at == 0 || at < bytes.size();) {
        if (bytes.size() - at < BLOCK_HEADER_BYTES)
            base::fatal(base::MSG_READ_SOURCE, path);
        const std::uint64_t length = base::little_endian_32(bytes, at + 4);
        const std::size_t body_at = at + BLOCK_HEADER_BYTES;
        // Comparing with what is left avoids overflow in body_at + length.
        if (length > bytes.size() - body_at)
            base::fatal(base::MSG_READ_SOURCE, path);
        const auto body = bytes.subspan(body_at, static_cast<std::size_t>(length));
        // The tape starts with its header block, version 1 of any revision.
        if (at == 0 && (!tag_is(bytes, at, "PZXT") || body.size() < 2 || body[0] != 1))
            base::fatal(base::MSG_READ_SOURCE, path);
        if (!block_holds_together(bytes, at, body))
            base::fatal(base::MSG_READ_SOURCE, path);
        add_tape_block(tape, at, path);
        at = body_at + static_cast<std::size_t>(length);
    }
    return tape;
}

}  // namespace mirva::containers
