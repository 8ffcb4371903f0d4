// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/reader.h"

#include <algorithm>
#include <cassert>

#include "base/failure.h"

namespace mirva::base {

// The state a reader shares with the readers of its blocks.
struct Reader::Stream {
    ByteSource& source;
    std::uint64_t size;
    std::uint64_t position = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t buffer_length = 0;      // The bytes of buffer that hold data.
    std::uint64_t buffer_start = 0;     // The offset in the source of buffer[0].
    std::uint64_t source_position = 0;  // Where the source itself stands.
    bool long_move = false;             // The last skip or seek moved SKIP_READ_BYTES or more.

    std::span<const std::uint8_t> held() const {
        // position >= buffer_start, or nothing is held.
        if (position < buffer_start || position - buffer_start >= buffer_length)
            return {};
        auto offset = static_cast<std::size_t>(position - buffer_start);
        return std::span<const std::uint8_t>(buffer.get(), buffer_length).subspan(offset);
    }
};

Reader::Reader(ByteSource& source, std::string_view message, std::string_view text)
    : stream_(std::make_shared<Stream>(
          Stream{source, source.size().value_or(0), 0, {}, 0, 0, 0, false})),
      end_(stream_->size),
      message_(message),
      text_(text) {}

Reader::Reader(std::shared_ptr<Stream> stream, std::uint64_t end, std::string_view message,
               std::string_view text)
    : stream_(std::move(stream)), end_(end), message_(message), text_(text) {}

std::uint64_t Reader::position() const {
    return stream_->position;
}

void Reader::fail(std::string_view reason) const {
    fatal(message_, text_, reason);
}

void Reader::refill() {
    Stream& stream = *stream_;
    // Reading on, or on after a short move (a walk over short blocks), reads a whole buffer;
    // after a long one (a walk over long blocks), a little.
    const bool reading_on = stream.position == stream.source_position ||
                            (stream.position > stream.source_position && !stream.long_move);
    if (stream.source_position != stream.position) {
        if (!stream.source.seek(stream.position))
            fail("the source cannot be positioned");
        stream.source_position = stream.position;
    }
    // Never more than the rest of the source, as a read that asks past the end costs one more
    // call.
    auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
        reading_on ? BUFFER_BYTES : SKIP_READ_BYTES, stream.size - stream.position));
    if (!stream.buffer)
        stream.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(BUFFER_BYTES);
    stream.buffer_length = stream.source.read(std::span(stream.buffer.get(), wanted));
    stream.buffer_start = stream.position;
    stream.source_position += stream.buffer_length;
    if (stream.buffer_length == 0)
        fail("the source ends sooner than its size");
}

std::span<const std::uint8_t> Reader::peek() {
    if (remaining() == 0)
        return {};
    if (stream_->held().empty())
        refill();
    auto held = stream_->held();
    return held.first(static_cast<std::size_t>(std::min<std::uint64_t>(held.size(), remaining())));
}

void Reader::consume(std::size_t count) {
    assert(count <= stream_->held().size() && count <= remaining());
    stream_->position += count;
}

void Reader::read(std::span<std::uint8_t> out) {
    if (out.size() > remaining())
        fail("a read past the end");
    Stream& stream = *stream_;
    std::size_t done = 0;
    while (done < out.size()) {
        auto held = stream.held();
        if (held.empty() && out.size() - done >= SKIP_READ_BYTES) {
            // A long read goes straight into its destination.
            if (stream.source_position != stream.position && !stream.source.seek(stream.position))
                fail("the source cannot be positioned");
            std::size_t got = stream.source.read(out.subspan(done));
            stream.position += got;
            stream.source_position = stream.position;
            if (got < out.size() - done)
                fail("the source ends sooner than its size");
            return;
        }
        if (held.empty()) {
            refill();
            held = stream.held();
        }
        std::size_t count = std::min(held.size(), out.size() - done);
        std::copy_n(held.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += count;
        stream.position += count;
    }
}

std::uint8_t Reader::u8() {
    return array<1>()[0];
}

std::uint16_t Reader::u16() {
    return little_endian_16(array<2>());
}

std::uint32_t Reader::u32() {
    return little_endian_32(array<4>());
}

void Reader::skip(std::uint64_t count) {
    if (count > remaining())
        fail("a skip past the end");
    stream_->position += count;
    stream_->long_move = count >= SKIP_READ_BYTES;
}

void Reader::seek(std::uint64_t offset) {
    if (offset > end_)
        fail("a seek past the end");
    const std::uint64_t from = stream_->position;
    stream_->long_move = (offset > from ? offset - from : from - offset) >= SKIP_READ_BYTES;
    stream_->position = offset;
}

Reader Reader::block(std::uint64_t length) {
    if (length > remaining())
        fail("a block longer than what remains");
    return Reader(stream_, position() + length, message_, text_);
}

}  // namespace mirva::base
