// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace mirva::screen {

/// One palette colour; each component 0..63.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

/// Takes a 6-bit component (0..63; higher bits are ignored); returns the 8-bit component that
/// stands for it everywhere: in every file written, every picture dithered and every viewer.
/// Its top six bits are the component, its low two bits 0 (50 becomes 200, 63 becomes 252), so
/// that narrow_component gives the component back.
constexpr std::uint8_t widen_component(std::uint8_t component) {
    return static_cast<std::uint8_t>((component & 0x3F) << 2);
}

/// Takes an 8-bit component; returns the 6-bit component of its top six bits.
constexpr std::uint8_t narrow_component(std::uint8_t component) {
    return static_cast<std::uint8_t>(component >> 2);
}

/// The 6-bit components of an 8-bit colour packed in 18 bits: red, green, blue from the top.
constexpr std::uint32_t colour_key(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t{narrow_component(red)} << 12 |
           std::uint32_t{narrow_component(green)} << 6 | narrow_component(blue);
}

/// The 8-bit red, green and blue of a palette colour.
constexpr std::array<std::uint8_t, 3> widen_colour(const Rgb& colour) {
    return {widen_component(colour.red), widen_component(colour.green),
            widen_component(colour.blue)};
}

/// The 16 Spectrum colours: index = colour (bit 0 blue, bit 1 red, bit 2 green) + 8 x bright.
inline constexpr std::array<Rgb, 16> spectrum_palette{{
    {0, 0, 0},
    {0, 0, 50},
    {50, 0, 0},
    {50, 0, 50},
    {0, 50, 0},
    {0, 50, 50},
    {50, 50, 0},
    {50, 50, 50},
    {0, 0, 0},
    {0, 0, 63},
    {63, 0, 0},
    {63, 0, 63},
    {0, 63, 0},
    {0, 63, 63},
    {63, 63, 0},
    {63, 63, 63},
}};

}  // namespace mirva::screen
