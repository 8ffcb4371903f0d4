// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/picture_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace mirva::machine {

namespace {

// The ROM's font: 96 characters of 8 bytes, from the space, at 0x3D00 (the 48 BASIC ROM).
constexpr std::size_t FONT_START = 0x3D00;
constexpr std::size_t FONT_CHARACTERS = 96;
constexpr std::size_t CELL_COLUMNS = 32;
constexpr std::size_t CELL_ROWS = 24;
constexpr std::size_t LOWER_SCREEN_ROW = 22;  // The lower screen: the last two lines.

using Cell = std::array<std::uint8_t, 8>;

Cell cell_at(const screen::ScreenImage& screen, std::size_t row, std::size_t column) {
    Cell cell{};
    for (std::size_t line = 0; line < 8; ++line) {
        const int y = static_cast<int>(row * 8 + line);
        cell[line] = screen[screen::bitmap_row_offset(y) + column];
    }
    return cell;
}

// The colour (with its bright bit) of a cell whose pixels all show one colour: all paper, all
// ink, or ink and paper alike; -1 for any other cell.
int plain_colour(const Cell& cell, std::uint8_t attribute) {
    const int bright = (attribute & 0x40) ? 8 : 0;
    const int ink = (attribute & 0x07) + bright;
    const int paper = ((attribute >> 3) & 0x07) + bright;
    if (ink == paper || std::all_of(cell.begin(), cell.end(), [](auto b) { return b == 0xFF; }))
        return ink;
    if (std::all_of(cell.begin(), cell.end(), [](auto b) { return b == 0; }))
        return paper;
    return -1;
}

bool is_character(const Cell& cell, std::span<const std::uint8_t> rom) {
    if (rom.size() < FONT_START + FONT_CHARACTERS * 8)
        return false;
    for (std::size_t character = 0; character < FONT_CHARACTERS; ++character) {
        auto glyph = rom.subspan(FONT_START + character * 8, 8);
        if (std::equal(cell.begin(), cell.end(), glyph.begin()) ||
            std::equal(cell.begin(), cell.end(), glyph.begin(),
                       [](auto a, auto b) { return a == static_cast<std::uint8_t>(~b); }))
            return true;
    }
    return false;
}

}  // namespace

bool shows_picture(const screen::ScreenImage& screen, std::span<const std::uint8_t> rom) {
    const auto attributes = std::span(screen).subspan(screen::BITMAP_BYTES);
    // The ROM colours the upper screen and the lower two lines apart; each part is taken in the
    // colours of its first cell.
    const std::uint8_t upper = attributes[0];
    const std::uint8_t lower = attributes[LOWER_SCREEN_ROW * CELL_COLUMNS];
    const Cell blank{};
    for (std::size_t row = 0; row < CELL_ROWS; ++row) {
        const std::uint8_t expected = row < LOWER_SCREEN_ROW ? upper : lower;
        const int background = plain_colour(blank, expected);
        for (std::size_t column = 0; column < CELL_COLUMNS; ++column) {
            const std::uint8_t attribute = attributes[row * CELL_COLUMNS + column];
            const Cell cell = cell_at(screen, row, column);
            const int colour = plain_colour(cell, attribute);
            if (colour >= 0 ? colour != background
                            : (attribute & 0x7F) != (expected & 0x7F) || !is_character(cell, rom))
                return true;
        }
    }
    return false;
}

}  // namespace mirva::machine
