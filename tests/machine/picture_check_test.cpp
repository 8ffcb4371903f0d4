// SPDX-License-Identifier: GPL-3.0-or-later
// What counts as a picture left by a load: not one colour, nor the ROM's own messages.
#include "machine/picture_check.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/machine_roms.h"

namespace mirva::machine {
namespace {

// Draws text at a character cell as the ROM prints it: its font from 0x3D00.
void print(screen::ScreenImage& screen, const std::vector<std::uint8_t>& rom, int row, int column,
           std::string_view text, bool inverse = false) {
    for (char letter : text) {
        for (int line = 0; line < 8; ++line) {
            auto glyph = rom[0x3D00 + static_cast<std::size_t>(letter - ' ') * 8 +
                             static_cast<std::size_t>(line)];
            screen[screen::bitmap_row_offset(row * 8 + line) + static_cast<std::size_t>(column)] =
                inverse ? static_cast<std::uint8_t>(~glyph) : glyph;
        }
        ++column;
    }
}

screen::ScreenImage cleared(std::uint8_t upper, std::uint8_t lower) {
    screen::ScreenImage screen{};
    std::fill(screen.begin() + screen::BITMAP_BYTES, screen.end() - 64, upper);
    std::fill(screen.end() - 64, screen.end(), lower);
    return screen;
}

TEST(ShowsPicture, OneColourOrTheRomsTextIsNoPicture) {
    const std::vector<std::uint8_t> rom = testing::repository_roms(false).rom48;
    EXPECT_FALSE(shows_picture(screen::ScreenImage{}, rom));
    // The upper screen and the lower two lines in colours of their own, with the ROM's text.
    screen::ScreenImage text = cleared(0x38, 0x07);
    print(text, rom, 0, 0, "Program: loader");
    print(text, rom, 1, 0, "Bytes: screen");
    print(text, rom, 23, 0, "0 OK, 10:1");
    print(text, rom, 2, 0, "INVERSE", true);
    EXPECT_FALSE(shows_picture(text, rom));
    // Ink and paper alike hide any pixels; so does a cell of all ink in the background colour.
    screen::ScreenImage hidden = cleared(0x3F, 0x3F);
    std::fill(hidden.begin(), hidden.begin() + screen::BITMAP_BYTES, 0x5A);
    EXPECT_FALSE(shows_picture(hidden, rom));
}

TEST(ShowsPicture, AnythingElseIsAPicture) {
    const std::vector<std::uint8_t> rom = testing::repository_roms(false).rom48;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"one byte of pixels", 2000, 0x18},
        {"a cell of another paper", screen::BITMAP_BYTES + 300, 0x10},
        {"a bright cell", screen::BITMAP_BYTES + 5, 0x78},
        {"a lower line of another paper", screen::SCREEN_BYTES - 1, 0x20},
    };
    for (const Case& each : cases) {
        screen::ScreenImage screen = cleared(0x38, 0x38);
        print(screen, rom, 0, 0, "Bytes: screen");
        screen[each.offset] = each.value;
        EXPECT_TRUE(shows_picture(screen, rom)) << each.name;
    }
    // Text in a colour other than the screen's is the program's own.
    screen::ScreenImage coloured = cleared(0x38, 0x38);
    print(coloured, rom, 5, 3, "HELLO");
    coloured[screen::BITMAP_BYTES + 5 * 32 + 4] = 0x3A;
    EXPECT_TRUE(shows_picture(coloured, rom));
}

}  // namespace
}  // namespace mirva::machine
