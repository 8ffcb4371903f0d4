// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_source.h"

namespace mirva::base {

/// Reads a source forward, field by field, through one buffer, so that a walk over many small
/// records costs one read call per buffer and a skip over a long record costs none. Every read
/// is checked against the end of the source, or of the block the reader was limited to; a read
/// that cannot be whole fails here and nowhere else, with the message the reader was made with
/// and an internal reason (never printed) that tells tests which check fired.
class Reader {
public:
    /// Bytes read from the source at a time while reading on from where the buffer ends.
    static constexpr std::size_t BUFFER_BYTES = std::size_t{64} * 1024;
    /// Bytes read after a skip or seek of this many bytes or more, enough for the fields that
    /// start a block: a walk over long blocks reads little of each.
    static constexpr std::size_t SKIP_READ_BYTES = 512;

    /// Takes a source positioned at its start, and the message of a failed read with the text
    /// for its "%s". A source whose size cannot be known reads nothing (a directory, a FIFO), so
    /// its size is taken as 0.
    Reader(ByteSource& source, std::string_view message, std::string_view text = {});

    /// The offset of the next byte from the start of the source.
    std::uint64_t position() const;
    /// The offset where this reader ends: the end of the source, or of its block.
    std::uint64_t end() const { return end_; }
    /// The bytes between the position and the end.
    std::uint64_t remaining() const { return end_ - position(); }

    std::uint8_t u8();
    /// A 16-bit little-endian field.
    std::uint16_t u16();
    /// A 32-bit little-endian field.
    std::uint32_t u32();
    /// Fills out whole; what the buffer does not hold of a long read goes straight into out.
    void read(std::span<std::uint8_t> out);
    /// The next N bytes.
    template <std::size_t N>
    std::array<std::uint8_t, N> array() {
        std::array<std::uint8_t, N> bytes{};
        read(bytes);
        return bytes;
    }
    /// Moves count bytes forward; fails, without moving, past the end.
    void skip(std::uint64_t count);
    /// Moves to an absolute offset of the source; fails past the end.
    void seek(std::uint64_t offset);

    /// The bytes held from the position on, at most up to the end, filled from the source first
    /// when none are held; empty only at the end. Fails when the source ends sooner than its
    /// size said.
    std::span<const std::uint8_t> peek();
    /// Moves past count of the bytes peek returned.
    void consume(std::size_t count);

    /// A reader of the next length bytes, over the same source and position, which ends where
    /// they end and fails as this one does; fails when they run past this reader's end. Reading
    /// through it moves this reader too; the two must not be used in turns.
    Reader block(std::uint64_t length);

    /// Fails with the reader's message and the reason.
    [[noreturn]] void fail(std::string_view reason) const;
    /// Fails with the reader's message and the reason unless holds.
    void check(bool holds, std::string_view reason) const {
        if (!holds)
            fail(reason);
    }

private:
    struct Stream;
    Reader(std::shared_ptr<Stream> stream, std::uint64_t end, std::string_view message,
           std::string_view text);
    void refill();

    std::shared_ptr<Stream> stream_;
    std::uint64_t end_;
    std::string_view message_;
    std::string text_;
};

}  // namespace mirva::base
