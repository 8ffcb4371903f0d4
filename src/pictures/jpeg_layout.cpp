// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/jpeg_layout.h"

#include <algorithm>

namespace mirva::pictures {

namespace {

// Markers: 0xFF then a code. These stand alone, without a length: start and end of image,
// the eight restart markers, and TEM.
constexpr std::uint8_t START_OF_IMAGE = 0xD8;
constexpr std::uint8_t END_OF_IMAGE = 0xD9;
constexpr std::uint8_t FIRST_RESTART = 0xD0;
constexpr std::uint8_t LAST_RESTART = 0xD7;
constexpr std::uint8_t TEMPORARY = 0x01;
constexpr std::uint8_t START_OF_SCAN = 0xDA;
// Start of frame markers run from 0xC0 to 0xCF, but for DHT (0xC4), JPG (0xC8) and DAC (0xCC);
// the low two bits say the process: 2 is progressive (SOF2, SOF6, SOF10, SOF14).
constexpr std::uint8_t FIRST_FRAME = 0xC0;
constexpr std::uint8_t LAST_FRAME = 0xCF;
constexpr std::uint8_t DEFINE_HUFFMAN = 0xC4;
constexpr std::uint8_t EXTENSION = 0xC8;
constexpr std::uint8_t DEFINE_ARITHMETIC = 0xCC;
constexpr std::uint8_t PROCESS_BITS = 0x03;
constexpr std::uint8_t PROGRESSIVE_PROCESS = 0x02;
// A frame header: length (2), precision, height (2), width (2), component count, then three
// bytes a component: its id, its sampling factors (HHHH VVVV) and its quantisation table.
constexpr std::size_t FRAME_COMPONENTS_OFFSET = 7;
constexpr std::size_t FRAME_COMPONENT_BYTES = 3;

bool is_frame(std::uint8_t code) {
    return code >= FIRST_FRAME && code <= LAST_FRAME && code != DEFINE_HUFFMAN &&
           code != EXTENSION && code != DEFINE_ARITHMETIC;
}

// The offset of the next marker's 0xFF at or after from, past entropy-coded data: there a
// 0xFF is followed by 0x00 (a stuffed byte), a restart marker, or more 0xFF fill bytes.
std::size_t next_marker(std::span<const std::uint8_t> file, std::size_t from) {
    for (std::size_t at = from; file.size() - at >= 2; ++at) {
        if (file[at] != 0xFF)
            continue;
        const std::uint8_t code = file[at + 1];
        if (code != 0x00 && code != 0xFF && !(code >= FIRST_RESTART && code <= LAST_RESTART))
            return at;
    }
    return file.size();
}

void read_frame(std::span<const std::uint8_t> segment, JpegLayout& layout) {
    if (segment.size() < FRAME_COMPONENTS_OFFSET + 1)
        return;
    const int count = std::min<int>(segment[FRAME_COMPONENTS_OFFSET], 4);
    const auto components = segment.subspan(FRAME_COMPONENTS_OFFSET + 1);
    if (components.size() / FRAME_COMPONENT_BYTES < static_cast<std::size_t>(count))
        return;
    for (int index = 0; index < count; ++index) {
        const std::uint8_t factors =
            components[static_cast<std::size_t>(index) * FRAME_COMPONENT_BYTES + 1];
        layout.horizontal[static_cast<std::size_t>(index)] = factors >> 4;
        layout.vertical[static_cast<std::size_t>(index)] = factors & 0x0F;
    }
    layout.components = count;
}

}  // namespace

JpegLayout decode_jpeg_layout(std::span<const std::uint8_t> file) {
    JpegLayout layout;
    bool frame_seen = false;
    std::size_t at = next_marker(file, 0);
    while (file.size() - at >= 2 && layout.scans < MAX_COUNTED_SCANS) {
        const std::uint8_t code = file[at + 1];
        at += 2;
        if (code == END_OF_IMAGE)
            break;
        if (code == START_OF_IMAGE || code == TEMPORARY) {
            at = next_marker(file, at);
            continue;
        }
        // Every other marker starts a segment whose length counts itself.
        if (file.size() - at < 2)
            break;
        const std::size_t length = static_cast<std::size_t>(file[at] << 8 | file[at + 1]);
        if (length < 2 || file.size() - at < length)
            break;
        const auto segment = file.subspan(at, length);
        if (is_frame(code) && !frame_seen) {
            frame_seen = true;
            layout.progressive = (code & PROCESS_BITS) == PROGRESSIVE_PROCESS;
            read_frame(segment, layout);
        }
        if (code == START_OF_SCAN)
            ++layout.scans;
        at = next_marker(file, at + length);
    }
    return layout;
}

std::uint64_t jpeg_coefficient_bytes(const JpegLayout& layout, int width, int height) {
    if (!layout.progressive && layout.scans <= 1)
        return 0;
    int most_horizontal = 1;
    int most_vertical = 1;
    for (int index = 0; index < layout.components; ++index) {
        most_horizontal =
            std::max(most_horizontal, layout.horizontal[static_cast<std::size_t>(index)]);
        most_vertical = std::max(most_vertical, layout.vertical[static_cast<std::size_t>(index)]);
    }
    // An MCU covers 8 pixels for each unit of the largest factor, across and down.
    const auto mcus_across =
        static_cast<std::uint64_t>((width + 8 * most_horizontal - 1) / (8 * most_horizontal));
    const auto mcus_down =
        static_cast<std::uint64_t>((height + 8 * most_vertical - 1) / (8 * most_vertical));
    constexpr std::uint64_t BLOCK_BYTES = std::uint64_t{64} * 2;  // 64 two-byte coefficients.
    std::uint64_t blocks_per_mcu = 0;
    for (int index = 0; index < layout.components; ++index) {
        const auto component = static_cast<std::size_t>(index);
        blocks_per_mcu += static_cast<std::uint64_t>(std::max(layout.horizontal[component], 1)) *
                          static_cast<std::uint64_t>(std::max(layout.vertical[component], 1));
    }
    // At most 16384 x 16384 pixels, 4 components of factor 15: no product here wraps.
    return mcus_across * mcus_down * std::max<std::uint64_t>(blocks_per_mcu, 1) * BLOCK_BYTES;
}

}  // namespace mirva::pictures
