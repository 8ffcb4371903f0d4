// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/fixed_offset.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/expect_failure.h"

namespace mirva::containers {
namespace {

// Each byte is i * 7 + i / 256, cut to 8 bits, so neighbouring bytes differ and a screen taken one
// byte off its offset would not compare equal; byte 38, for example, is 266 mod 256 = 10.
std::vector<std::uint8_t> numbered(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

// Pairs a layout with the offset where its 6912 screen bytes should be taken and the index of its
// border byte.
struct Layout {
    FixedOffsetLayout layout;
    std::size_t screen;
    std::size_t border;  // 0 when the kind has none.
};

TEST(ReadFixedOffsetScreen, TakesScreenAndBorderAtTheKindsOffsets) {
    // The first case has its screen at offset 0 and no border, so the border variable must keep
    // the 99 it starts with.
    for (Layout layout : {Layout{{0, std::nullopt}, 0, 0}, Layout{SP_LAYOUT, 38, 34},
                          Layout{SNA_LAYOUT, 27, 26}, Layout{SIT_LAYOUT, 16412, 27}}) {
        // The file is exactly long enough, ending with the screen's last byte.
        auto bytes = numbered(layout.screen + 6912);
        base::MemorySource source(bytes);
        std::uint8_t border = 99;
        auto screen = read_fixed_offset_screen(source, layout.layout, "f", border);
        EXPECT_TRUE(std::equal(screen.begin(), screen.end(), bytes.begin() + layout.screen));
        EXPECT_EQ(border, layout.border ? bytes[layout.border] : 99) << layout.screen;

        // One byte short of the screen's end must fail with the file's name in the message.
        bytes.pop_back();
        base::MemorySource short_source(bytes);
        EXPECT_FAILURE(read_fixed_offset_screen(short_source, layout.layout, "f.x", border),
                       "Error leyendo del fichero f.x");
    }
}

TEST(ReadFixedOffsetScreen, KeepsBorderByteUnmaskedAndIgnoresTrailingBytes) {
    // 40000 bytes lie far past 27 + 6912, so the bytes after the screen must not matter.
    auto bytes = numbered(40000);
    // 0xF9 has high bits set, which must come through as they are.
    bytes[26] = 0xF9;
    base::MemorySource source(bytes);
    std::uint8_t border = 0;
    auto screen = read_fixed_offset_screen(source, SNA_LAYOUT, "a.sna", border);
    EXPECT_EQ(border, 0xF9);
    EXPECT_EQ(screen[0], bytes[27]);
}

}  // namespace
}  // namespace mirva::containers
