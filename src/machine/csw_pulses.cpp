// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/csw_pulses.h"

#include <zlib.h>

#include <cassert>
#include <cstring>

namespace mirva::machine {

namespace {

inline constexpr std::uint64_t TSTATES_PER_SECOND = 3'500'000;
inline constexpr std::size_t INFLATE_BUFFER_BYTES = 4096;

}  // namespace

struct CswPulses::Inflater {
    z_stream stream{};
    std::array<std::uint8_t, INFLATE_BUFFER_BYTES> buffer{};
    std::size_t filled = 0;
    bool finished = false;
};

CswPulses::CswPulses(std::span<const std::uint8_t> body, std::uint32_t sample_rate, bool compressed)
    : body_(body), sample_rate_(sample_rate) {
    assert(sample_rate > 0);
    if (!compressed)
        return;
    inflater_ = std::make_unique<Inflater>();
    z_stream& stream = inflater_->stream;
    // zlib reads the input through a pointer to non-const bytes, but never writes it.
    stream.next_in = const_cast<Bytef*>(body.data());
    stream.avail_in = static_cast<uInt>(body.size());  // Below 4 GiB: a tape is far smaller.
    if (inflateInit(&stream) != Z_OK)
        inflater_->finished = true;
}

CswPulses::~CswPulses() {
    if (inflater_)
        inflateEnd(&inflater_->stream);
}

bool CswPulses::next_byte(std::uint8_t& byte) {
    if (!inflater_) {
        if (position_ == body_.size())
            return false;
        byte = body_[position_++];
        return true;
    }
    Inflater& in = *inflater_;
    if (position_ == in.filled) {
        if (in.finished)
            return false;
        in.stream.next_out = in.buffer.data();
        in.stream.avail_out = static_cast<uInt>(in.buffer.size());
        const int result = inflate(&in.stream, Z_NO_FLUSH);
        in.filled = in.buffer.size() - in.stream.avail_out;
        position_ = 0;
        // The end of the stream, damage, or input that ends short all end the pulses.
        if (result != Z_OK)
            in.finished = true;
        if (in.filled == 0)
            return false;
    }
    byte = in.buffer[position_++];
    return true;
}

bool CswPulses::next(std::uint64_t& tstates) {
    std::uint8_t byte = 0;
    if (!next_byte(byte))
        return false;
    std::uint64_t samples = byte;
    if (byte == 0) {
        samples = 0;
        for (int i = 0; i < 4; ++i) {
            if (!next_byte(byte))
                return false;
            samples |= std::uint64_t{byte} << (8 * i);
        }
    }
    // Exact in the long run: the fraction of a T-state left over is carried to the next pulse.
    remainder_ += samples * TSTATES_PER_SECOND;  // Below 2^32 * 2^22.
    tstates = remainder_ / sample_rate_;
    remainder_ %= sample_rate_;
    return true;
}

}  // namespace mirva::machine
