// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/jpeg_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace mirva::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes segment(std::uint8_t code, const Bytes& body) {
    const auto length = body.size() + 2;
    Bytes bytes(body.size() + 4, 0);
    bytes[0] = 0xFF;
    bytes[1] = code;
    bytes[2] = static_cast<std::uint8_t>(length >> 8);
    bytes[3] = static_cast<std::uint8_t>(length & 0xFF);
    std::copy(body.begin(), body.end(), bytes.begin() + 4);
    return bytes;
}

// A frame header of 16x16 pixels: three components sampled 2x2, 1x1, 1x1 (4:2:0).
Bytes frame(std::uint8_t code) {
    return segment(code, {8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
}

// A scan header of one component, then entropy-coded data holding a stuffed 0xFF, a restart
// marker and fill bytes, none of which ends it.
Bytes scan() {
    Bytes bytes = segment(0xDA, {1, 1, 0, 0, 63, 0});
    bytes.insert(bytes.end(), {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xFF, 0xD1, 0x78});
    return bytes;
}

Bytes file(std::uint8_t frame_code, int scans, bool ended = true) {
    Bytes bytes{0xFF, 0xD8};
    const Bytes comment = segment(0xFE, {0xFF, 0xDA, 0xFF, 0xD9});  // Markers inside a segment.
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    const Bytes header = frame(frame_code);
    bytes.insert(bytes.end(), header.begin(), header.end());
    for (int index = 0; index < scans; ++index) {
        const Bytes one = scan();
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    if (ended)
        bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

TEST(DecodeJpegLayout, CountsScansAndReadsTheFrame) {
    const struct {
        const char* what;
        Bytes bytes;
        bool progressive;
        int scans;
        std::uint64_t coefficient_bytes;  // Of a 16x16 picture: one MCU of six blocks.
    } cases[] = {
        {"baseline, one scan", file(0xC0, 1), false, 1, 0},
        {"baseline, a scan a component", file(0xC0, 3), false, 3, 6 * 128},
        {"progressive", file(0xC2, 10), true, 10, 6 * 128},
        {"progressive, arithmetic coded", file(0xCA, 2), true, 2, 6 * 128},
        {"extended, without its end", file(0xC1, 2, false), false, 2, 6 * 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegLayout layout = decode_jpeg_layout(c.bytes);
        EXPECT_EQ(layout.progressive, c.progressive);
        EXPECT_EQ(layout.scans, c.scans);
        ASSERT_EQ(layout.components, 3);
        EXPECT_EQ(layout.horizontal, (std::array<int, 4>{2, 1, 1, 0}));
        EXPECT_EQ(layout.vertical, (std::array<int, 4>{2, 1, 1, 0}));
        EXPECT_EQ(jpeg_coefficient_bytes(layout, 16, 16), c.coefficient_bytes);
    }
    // A picture of 17x9 pixels takes two MCUs across and one down.
    EXPECT_EQ(jpeg_coefficient_bytes(decode_jpeg_layout(file(0xC2, 2)), 17, 9), 2 * 6 * 128u);
}

TEST(DecodeJpegLayout, StopsWhereTheMarkersStopMakingSense) {
    Bytes after_end = file(0xC2, 2);
    const Bytes more = scan();
    after_end.insert(after_end.end(), more.begin(), more.end());
    EXPECT_EQ(decode_jpeg_layout(after_end).scans, 2);
    // A segment longer than the rest of the file, and one whose length is below its own two
    // bytes, end the walk.
    Bytes overlong = file(0xC2, 1, false);
    const Bytes cut = segment(0xDA, Bytes(10, 0));
    overlong.insert(overlong.end(), cut.begin(), cut.end() - 1);
    EXPECT_EQ(decode_jpeg_layout(overlong).scans, 1);
    Bytes short_length = file(0xC2, 1, false);
    short_length.insert(short_length.end(), {0xFF, 0xDA, 0x00, 0x01, 0xFF, 0xDA, 0, 2});
    EXPECT_EQ(decode_jpeg_layout(short_length).scans, 1);
    EXPECT_EQ(decode_jpeg_layout({}).scans, 0);
    EXPECT_EQ(decode_jpeg_layout(Bytes{0xFF}).components, 0);
    // Scans are counted no further than MAX_COUNTED_SCANS.
    EXPECT_EQ(decode_jpeg_layout(file(0xC2, MAX_COUNTED_SCANS + 5)).scans, MAX_COUNTED_SCANS);
}

}  // namespace
}  // namespace mirva::pictures
