// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace mirva::machine {

/// The pulses of a CSW recording, read as they are played: each byte is a pulse of that many
/// samples, a 0 byte is followed by a 32-bit count; Z-RLE is the same bytes compressed by
/// zlib, inflated through a small buffer.
class CswPulses {
public:
    CswPulses(std::span<const std::uint8_t> body, std::uint32_t sample_rate, bool compressed);
    ~CswPulses();
    CswPulses(const CswPulses&) = delete;
    CswPulses& operator=(const CswPulses&) = delete;

    /// The length in T-states of the next pulse; false at the end of the pulses, or where the
    /// compressed stream is damaged.
    bool next(std::uint64_t& tstates);

private:
    bool next_byte(std::uint8_t& byte);

    struct Inflater;
    std::span<const std::uint8_t> body_;
    std::size_t position_ = 0;  // In body_, or in buffer_ when compressed.
    std::uint32_t sample_rate_;
    std::uint64_t remainder_ = 0;  // Samples times 3.5 MHz not yet given out as T-states.
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace mirva::machine
