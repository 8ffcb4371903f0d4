// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace mirva::pictures {

/// What the markers of a JPEG file say about the work of decoding it, before any is done.
struct JpegLayout {
    bool progressive = false;  // Coded by a progressive frame (SOF2, SOF6, SOF10, SOF14).
    int scans = 0;             // Start of scan markers, up to MAX_COUNTED_SCANS.
    int components = 0;        // Of the first frame; 0 when there is none.
    // The sampling factors of the first frame's components, 1..4 each where the frame is valid.
    std::array<int, 4> horizontal{};
    std::array<int, 4> vertical{};
};

/// Scans are counted up to this many; a file with more is never decoded anyway.
inline constexpr int MAX_COUNTED_SCANS = 1000;

/// Takes a whole JPEG file; returns its layout, read from its markers up to the end of image,
/// the end of the bytes or the first marker segment that runs past them. Never fails: the
/// decoder judges the file itself.
JpegLayout decode_jpeg_layout(std::span<const std::uint8_t> file);

/// Takes a layout and the picture's size; returns the bytes of the coefficients the decoder
/// keeps for the whole picture when the file has several scans (64 two-byte coefficients for
/// every block of every component, whole MCUs), 0 when it decodes one scan as it comes.
std::uint64_t jpeg_coefficient_bytes(const JpegLayout& layout, int width, int height);

}  // namespace mirva::pictures
