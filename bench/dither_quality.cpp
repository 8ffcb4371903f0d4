// SPDX-License-Identifier: GPL-3.0-or-later
// Fits one 256x192 picture to a screen in each mode, for bench/dither_quality.py to measure:
//
//   dither_quality PICTURE PREFIX [MODE...]
//
// PICTURE is a binary PPM (P6, 256x192, maxval 255) or 147456 raw bytes of R, G, B. For each
// MODE (none, floyd, atkinson, ordered; all four when none is named) writes PREFIX-MODE.scr
// and the screen rendered in the Spectrum colours as PREFIX-MODE.ppm. Mode none fits the
// picture as a palette picture of its distinct colours (components shifted right by 2) and
// needs at most 256 of them. Mode plain is Floyd-Steinberg with each cell's pair chosen by its
// mixtures alone, as floyd was before it searched. Mode reference is the slow search that floyd's
// is measured against: 24 pairs of every cell dithered (none kept crisp for its two tones), then
// every cell looked at once more with each of them refined inside it (all 72 pairs, twice, took 38
// s a photo and was left out).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fit/dither.h"
#include "fit/fit.h"
#include "fit/lab.h"
#include "screen/render.h"

namespace {

using namespace mirva;

constexpr std::size_t RGB_BYTES = screen::SCREEN_PIXELS * 3;

bool read_picture(const std::string& name, screen::RgbPicture& picture) {
    std::ifstream in(name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() > RGB_BYTES && bytes[0] == 'P' && bytes[1] == '6') {
        // The header is "P6", width, height and maxval, separated by white space, then one
        // white space byte before the samples.
        std::string header(bytes.begin(), bytes.begin() + 64);
        std::istringstream fields(header.substr(2));
        int width = 0;
        int height = 0;
        int maxval = 0;
        fields >> width >> height >> maxval;
        if (width != screen::SCREEN_WIDTH || height != screen::SCREEN_HEIGHT || maxval != 255)
            return false;
        auto start = static_cast<std::size_t>(fields.tellg()) + 2 + 1;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    }
    if (bytes.size() != RGB_BYTES)
        return false;
    picture = {screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, bytes};
    return true;
}

// The existing fit, on the picture's distinct colours taken as its palette.
bool fit_without_dithering(const screen::RgbPicture& picture, screen::ScreenImage& screen_image) {
    std::map<std::uint32_t, std::uint8_t> entries;
    screen::Palette palette{};
    screen::Picture indexed;
    indexed.width = screen::SCREEN_WIDTH;
    indexed.height = screen::SCREEN_HEIGHT;
    for (std::size_t i = 0; i < screen::SCREEN_PIXELS; ++i) {
        const std::uint8_t* rgb = &picture.rgb[i * 3];
        std::uint32_t key = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        auto found = entries.find(key);
        if (found == entries.end()) {
            if (entries.size() == palette.size())
                return false;
            auto entry = static_cast<std::uint8_t>(entries.size());
            palette[entry] = {static_cast<std::uint8_t>(rgb[0] >> 2),
                              static_cast<std::uint8_t>(rgb[1] >> 2),
                              static_cast<std::uint8_t>(rgb[2] >> 2)};
            found = entries.emplace(key, entry).first;
        }
        indexed.pixels[i] = found->second;
    }
    screen_image = fit::picture_to_screen(indexed, palette);
    return true;
}

// Floyd-Steinberg as floyd was before it searched: each cell takes the pair whose mixtures come
// nearest its blurred picture (the first of its choices), and the whole screen is diffused in
// one raster pass, spreading only the part of each pixel's error along its cell's pair. Kept
// here as the yardstick of legibility.
screen::ScreenImage plain_floyd(const screen::RgbPicture& picture,
                                const std::vector<fit::CellChoices>& choices) {
    constexpr int WIDTH = screen::SCREEN_WIDTH;
    constexpr int STRIDE = WIDTH + 2;  // A pixel of margin each side.
    std::vector<fit::Colour> errors(static_cast<std::size_t>(STRIDE) * (screen::SCREEN_HEIGHT + 1));
    auto error_at = [&](int x, int y) -> fit::Colour& {
        return errors[static_cast<std::size_t>(y * STRIDE + x + 1)];
    };
    auto colour = [](std::uint8_t index) {
        const auto rgb = screen::widen_colour(screen::spectrum_palette[index]);
        return fit::Colour{static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                           static_cast<float>(rgb[2])};
    };
    screen::ScreenImage screen_image{};
    for (std::size_t cell = 0; cell < 768; ++cell) {
        const fit::Pair pair = fit::PAIRS[choices[cell].ranked[0]];
        screen_image[screen::BITMAP_BYTES + cell] = static_cast<std::uint8_t>(
            (pair.first >= 8 ? 0x40 : 0) | (pair.first & 7) << 3 | (pair.second & 7));
    }
    for (int y = 0; y < screen::SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const fit::Pair pair =
                fit::PAIRS[choices[static_cast<std::size_t>((y / 8) * 32 + x / 8)].ranked[0]];
            const fit::Colour a = colour(pair.first);
            const fit::Colour b = colour(pair.second);
            const std::size_t at = 3 * static_cast<std::size_t>(y * WIDTH + x);
            float along = 0;
            float span = 0;
            for (std::size_t c = 0; c < 3; ++c) {
                const float wanted =
                    std::clamp(picture.rgb[at + c] + error_at(x, y)[c], 0.0f, 255.0f);
                along += (wanted - a[c]) * (b[c] - a[c]);
                span += (b[c] - a[c]) * (b[c] - a[c]);
            }
            const float position = span == 0 ? 0 : std::clamp(along / span, 0.0f, 1.0f);
            const bool second = position > 0.5f;
            if (second)
                screen_image[screen::bitmap_row_offset(y) + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
            const float left = position - (second ? 1.0f : 0.0f);
            for (const auto& [dx, dy, weight] :
                 {std::tuple{1, 0, 7 / 16.0f}, std::tuple{-1, 1, 3 / 16.0f},
                  std::tuple{0, 1, 5 / 16.0f}, std::tuple{1, 1, 1 / 16.0f}})
                for (std::size_t c = 0; c < 3; ++c)
                    error_at(x + dx, y + dy)[c] += weight * left * (b[c] - a[c]);
        }
    }
    return screen_image;
}

void write_file(const std::string& name, const std::string& header,
                const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void write_screen(const std::string& prefix, const std::string& mode,
                  const screen::ScreenImage& screen_image) {
    write_file(prefix + "-" + mode + ".scr", "", {screen_image.begin(), screen_image.end()});
    screen::Picture rendered = screen::render_screen(screen_image, false, false, false);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(RGB_BYTES);
    for (std::size_t i = 0; i < screen::SCREEN_PIXELS; ++i) {
        const screen::Rgb& colour = screen::spectrum_palette[rendered.pixels[i]];
        for (std::uint8_t component : {colour.red, colour.green, colour.blue})
            rgb.push_back(static_cast<std::uint8_t>(component << 2));
    }
    write_file(prefix + "-" + mode + ".ppm", "P6\n256 192\n255\n", rgb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dither_quality PICTURE PREFIX [MODE...]\n");
        return 2;
    }
    screen::RgbPicture picture;
    if (!read_picture(argv[1], picture)) {
        std::fprintf(stderr, "dither_quality: %s is not a 256x192 PPM or raw RGB picture\n",
                     argv[1]);
        return 1;
    }
    std::vector<std::string> modes(argv + 3, argv + argc);
    if (modes.empty())
        modes = {"none", "floyd", "atkinson", "ordered"};
    const std::map<std::string, screen::Dither> dithers = {{"floyd", screen::Dither::floyd},
                                                           {"atkinson", screen::Dither::atkinson},
                                                           {"ordered", screen::Dither::ordered}};
    const std::vector<fit::Colour> blurred = fit::blurred_picture(picture);
    for (const std::string& mode : modes) {
        screen::ScreenImage screen_image{};
        if (mode == "none") {
            if (!fit_without_dithering(picture, screen_image)) {
                std::fprintf(stderr, "dither_quality: %s has over 256 colours\n", argv[1]);
                return 1;
            }
        } else if (mode == "reference") {
            screen_image = fit::dither_to_screen(picture, screen::Dither::floyd, blurred,
                                                 fit::cell_choices(picture, blurred),
                                                 fit::SearchEffort{24, 1, false, 0});
        } else if (mode == "plain") {
            screen_image = plain_floyd(picture, fit::cell_choices(picture, blurred));
        } else if (mode.starts_with("floyd-")) {
            // floyd-N: floyd trying N pairs in each cell, to weigh speed against error.
            screen_image = fit::dither_to_screen(picture, screen::Dither::floyd, blurred,
                                                 fit::cell_choices(picture, blurred),
                                                 fit::SearchEffort{std::stoul(mode.substr(6)), 0});
        } else if (mode.starts_with("drawn-")) {
            // drawn-C: floyd with a drawn area's cost per unit of L* C, to weigh legibility
            // against error.
            fit::SearchEffort effort;
            effort.drawn_cost = std::stof(mode.substr(6));
            screen_image = fit::dither_to_screen(picture, screen::Dither::floyd, blurred,
                                                 fit::cell_choices(picture, blurred), effort);
        } else if (auto found = dithers.find(mode); found != dithers.end()) {
            screen_image = fit::dither_to_screen(picture, found->second);
        } else {
            std::fprintf(stderr, "dither_quality: no mode %s\n", mode.c_str());
            return 2;
        }
        write_screen(argv[2], mode, screen_image);
    }
    return 0;
}
