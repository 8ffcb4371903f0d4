// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/png_thumbnail.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>

#include "screen/screen_image.h"

namespace mirva::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the four bytes at `at` as an unsigned big-endian value, the way PNG stores chunk lengths
// and sizes; for example, 00 00 01 40 gives 320.
std::uint32_t big_endian_32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Holds what decode takes from a thumbnail: the header fields always, and the pixels only when it
// could undo their filter.
struct Decoded {
    int width = 0;
    int height = 0;
    int colour_type = 0;
    Bytes rgb;  // Only for colour type 2, the Sub filter undone.
};

// Reads IHDR and, for an RGB picture, its one IDAT chunk.
Decoded decode(const Bytes& file) {
    Decoded decoded;
    // The IHDR data starts at 16, after the 8-byte signature, its 4-byte length and its 4-byte
    // type: width at 16, height at 20, bit depth at 24, colour type at 25.
    decoded.width = static_cast<int>(big_endian_32(file, 16));
    decoded.height = static_cast<int>(big_endian_32(file, 20));
    decoded.colour_type = file[25];
    // Indexed or other pictures are left undecoded, so their tests can check only the type and the
    // size.
    if (decoded.colour_type != 2)
        return decoded;
    // The IDAT must follow the IHDR directly: 8 signature bytes, then 25 IHDR bytes (length 4,
    // type 4, data 13, CRC 4), which puts its length at 33, its type at 37 and its data at 41.
    const std::size_t idat = 8 + 25;
    EXPECT_EQ(std::string(file.begin() + idat + 4, file.begin() + idat + 8), "IDAT");
    const std::size_t length = big_endian_32(file, idat);
    const std::size_t line = static_cast<std::size_t>(decoded.width) * 3;
    // Each row is one filter byte and then three bytes per pixel, so a 128x96 picture inflates to
    // 96 × 385 bytes. Since the buffer has exactly this size, the check below proves that the
    // stream is neither short nor long.
    Bytes raw(static_cast<std::size_t>(decoded.height) * (line + 1));
    uLongf raw_size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &raw_size, file.data() + idat + 8, length), Z_OK);
    EXPECT_EQ(raw_size, raw.size());
    for (std::size_t y = 0; y < static_cast<std::size_t>(decoded.height); ++y) {
        EXPECT_EQ(raw[y * (line + 1)], 1) << "filter of row " << y;
        for (std::size_t x = 0; x < line; ++x) {
            // Undoes Sub by adding the byte three places back, which is the same channel of the
            // pixel to the left, already decoded into rgb. The first pixel of a row adds 0.
            const std::uint8_t left = x >= 3 ? decoded.rgb[y * line + x - 3] : 0;
            decoded.rgb.push_back(static_cast<std::uint8_t>(raw[y * (line + 1) + 1 + x] + left));
        }
    }
    return decoded;
}

TEST(ThumbnailSize, FitsTheBorderedScreenInTheSide) {
    // Each pair is a side and the size expected for it; 639 still gives 320x240, and 4096 gives no
    // more than 2560x1920.
    const std::vector<std::pair<int, screen::PictureSize>> cases{
        {1, {1, 1}},        {4, {4, 3}},          {5, {5, 4}},          {128, {128, 96}},
        {319, {319, 239}},  {320, {320, 240}},    {639, {320, 240}},    {640, {640, 480}},
        {1024, {960, 720}}, {2560, {2560, 1920}}, {4096, {2560, 1920}},
    };
    for (const auto& [side, size] : cases)
        EXPECT_EQ(thumbnail_size(side), size) << side;
}

TEST(WritePngThumbnail, AveragesTheBorderAndScreenBelowAWholeScale) {
    // Red paper everywhere (F B PPP III = 0 0 010 000), a blue border.
    screen::ScreenImage screen{};
    std::fill(screen.begin() + screen::BITMAP_BYTES, screen.end(), std::uint8_t{0x10});
    const std::array<std::uint8_t, 3> blue{0, 0, 0xC8};
    const std::array<std::uint8_t, 3> red{0xC8, 0, 0};
    for (int side : {128, 256, 5}) {
        screen::Options options;
        options.thumbnail = side;
        options.scale = 3;  // Neither the scale nor a missing --border counts.
        const Decoded picture = decode(write_png_thumbnail(screen, 1, options));
        ASSERT_EQ(picture.colour_type, 2);
        ASSERT_EQ((screen::PictureSize{picture.width, picture.height}), thumbnail_size(side));
        auto pixel = [&](int x, int y) {
            const auto at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
            return std::array<std::uint8_t, 3>{picture.rgb[at], picture.rgb[at + 1],
                                               picture.rgb[at + 2]};
        };
        if (side >= 128) {  // At 5 pixels a side the corner takes in some of the screen.
            EXPECT_EQ(pixel(0, 0), blue) << side;
        }
        EXPECT_EQ(pixel(picture.width / 2, picture.height / 2), red) << side;
        if (side == 128) {
            // The screen starts 12.8 pixels in: pixel 12 is a fifth red, four fifths blue.
            EXPECT_EQ(pixel(12, 48), (std::array<std::uint8_t, 3>{0x28, 0, 0xA0}));
            EXPECT_EQ(pixel(13, 48), red);
        }
    }
    screen::Options options;
    options.thumbnail = 128;
    options.inverse = true;  // -i swaps ink and paper: black ink shows.
    const Decoded inverse = decode(write_png_thumbnail(screen, 1, options));
    // The centre pixel (64, 48) of the 128x96 thumbnail, with three bytes per pixel.
    const auto centre = (std::size_t{48} * 128 + 64) * 3;
    EXPECT_EQ(Bytes(inverse.rgb.begin() + centre, inverse.rgb.begin() + centre + 3),
              (Bytes{0, 0, 0}));
}

TEST(WritePngThumbnail, WritesTheIndexedPictureAtAWholeScale) {
    screen::Options options;
    options.flash = true;  // A thumbnail is one still picture.
    for (int side : {320, 700, 4096}) {
        options.thumbnail = side;
        const Decoded picture = decode(write_png_thumbnail(screen::ScreenImage{}, 2, options));
        // Colour type 3 means palette indices, which decode does not read, so only the type and
        // the size are checked here.
        EXPECT_EQ(picture.colour_type, 3);
        EXPECT_EQ((screen::PictureSize{picture.width, picture.height}), thumbnail_size(side));
    }
}

}  // namespace
}  // namespace mirva::pictures
