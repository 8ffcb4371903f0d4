// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>

#include "pictures/file_palette.h"
#include "screen/written_rows.h"
#include "support/expect_failure.h"
#include "support/test_card.h"

namespace mirva::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes as one big-endian integer, the way PNG stores lengths, sizes and CRCs; for
// example bytes 0, 0, 1, 0 give 256. The four bytes from at onwards must exist, since indexing is
// unchecked.
std::uint32_t big_endian_32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// One chunk as read back: its four-letter type and its payload, without the length and CRC that
// surround it.
struct Chunk {
    std::string type;
    Bytes data;
};

// The chunks of a file, each CRC checked.
std::vector<Chunk> chunks_of(const Bytes& file) {
    const Bytes signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), signature);
    std::vector<Chunk> chunks;
    // Each chunk takes 12 bytes beyond its data (4 length, 4 type, 4 CRC), so the loop stops once
    // fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = big_endian_32(file, at);
        Chunk chunk{std::string(file.begin() + static_cast<long>(at + 4),
                                file.begin() + static_cast<long>(at + 8)),
                    Bytes(file.begin() + static_cast<long>(at + 8),
                          file.begin() + static_cast<long>(at + 8 + length))};
        // The CRC covers the type and the data, which is length + 4 bytes starting at the type,
        // but not the length field.
        const auto crc = crc32(0, file.data() + at + 4, length + 4);
        EXPECT_EQ(big_endian_32(file, at + 8 + length), crc) << chunk.type;
        chunks.push_back(chunk);
        at += 12 + length;
        // The chunk that ends exactly at the end of the file must be IEND.
        if (at == file.size()) {
            EXPECT_EQ(chunk.type, "IEND");
        }
    }
    return chunks;
}

// Inflates a zlib stream and undoes the filters None and Up (the only ones written) and the
// packing of depth bits a pixel; returns the pixels row by row.
Bytes decode_pixels(const Bytes& stream, int width, int height, int depth) {
    // Packed bytes per row without the filter byte; for example a width of 256 at depth 1 gives
    // 32, and at depth 4 gives 128.
    const std::size_t row_bytes = static_cast<std::size_t>(width * depth / 8);
    // One byte more than the exact inflated size, so a stream holding extra data fills the spare
    // byte and fails the size check that follows.
    Bytes raw(static_cast<std::size_t>(height) * (1 + row_bytes) + 1);
    uLongf raw_size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &raw_size, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(raw_size, raw.size() - 1);
    Bytes pixels;
    Bytes above(row_bytes, 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        // Each row starts with its filter byte: 0 is None, 2 is Up.
        const std::uint8_t filter = raw[y * (1 + row_bytes)];
        EXPECT_TRUE(filter == 0 || filter == 2) << "row " << y;
        Bytes row(raw.begin() + static_cast<long>(y * (1 + row_bytes) + 1),
                  raw.begin() + static_cast<long>((y + 1) * (1 + row_bytes)));
        // Up adds the unfiltered byte above, wrapping mod 256. above starts as zeros, so Up on the
        // first row acts as None.
        if (filter == 2)
            for (std::size_t x = 0; x < row_bytes; ++x)
                row[x] = static_cast<std::uint8_t>(row[x] + above[x]);
        // The next row's Up filter needs this row after unfiltering, not the raw bytes.
        above = row;
        for (int x = 0; x < width; ++x) {
            const int bit = x * depth;
            // Pixels are packed from the most significant bit. For example, at depth 2 pixel x = 1
            // starts at bit 2, so shift = 8 - 2 - 2 = 4 and the mask is 3.
            const int shift = 8 - depth - bit % 8;
            pixels.push_back(static_cast<std::uint8_t>(
                (row[static_cast<std::size_t>(bit / 8)] >> shift) & ((1 << depth) - 1)));
        }
    }
    return pixels;
}

// The expected pixels for one flash phase: every row of WrittenRows joined top to bottom, the same
// layout that decode_pixels returns.
Bytes written_pixels(const screen::ScreenImage& screen, std::uint8_t border,
                     const screen::Options& options, bool phase) {
    const screen::WrittenRows rows(screen, border, options, phase);
    Bytes pixels;
    for (int y = 0; y < rows.size().height; ++y) {
        auto row = rows(y);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

// Every file decodes to the rows of the written picture, in a palette of the Spectrum colours
// up to the highest index used and the fewest bits a pixel that hold it; with --flash and a
// flashing cell, as an APNG whose default image is phase 0 and whose second frame is phase 1.
TEST(WritePngScreen, DecodesToTheWrittenRowsAndPhases) {
    screen::ScreenImage blue_ink{};  // Ink 1 on paper 0; only a few bits set.
    for (std::size_t i = 0; i < 768; ++i)
        blue_ink[screen::BITMAP_BYTES + i] = 0x01;
    blue_ink[100] = 0x18;
    screen::ScreenImage white_paper{};  // Black ink on white paper, every bit set.
    std::fill_n(white_paper.begin(), screen::BITMAP_BYTES, 0xFF);
    std::fill_n(white_paper.begin() + screen::BITMAP_BYTES, 768, 0x38);
    // The test card with the flash bit 0x80 cleared in every attribute. This lets the "steady
    // flash" case check that --flash alone does not animate.
    screen::ScreenImage steady = testing::make_test_card();
    for (std::size_t i = 0; i < 768; ++i)
        steady[screen::BITMAP_BYTES + i] &= 0x7F;
    // depth is the bit depth expected in IHDR. animated says whether APNG chunks and a second
    // frame are expected.
    struct Case {
        std::string name;
        screen::ScreenImage screen;
        std::uint8_t border;
        screen::Options options;
        int depth;
        bool animated;
    };
    // The expected depth follows the highest index used. All zero needs 1 bit, while border colour
    // 3 needs 2 bits, since 2 bits hold indices up to 3.
    const std::vector<Case> cases{
        {"zero", {}, 0, {}, 1, false},
        {"zero border 3", {}, 3, {.border = true}, 2, false},
        {"blue ink", blue_ink, 0, {}, 1, false},
        {"white paper shown by -i", white_paper, 0, {.inverse = true}, 4, false},
        {"blue ink bright border", blue_ink, 6, {.scale = 2, .border = true}, 4, false},
        {"card", testing::make_test_card(), 0, {}, 4, false},
        {"card flash", testing::make_test_card(), 0, {.flash = true}, 4, true},
        {"card all",
         testing::make_test_card(),
         2,
         {.bw = true, .inverse = true, .scale = 3, .border = true, .flash = true},
         4,
         true},
        {"steady flash", steady, 0, {.scale = 2, .flash = true}, 4, false},
        {"random", testing::make_random_screen(4), 0, {.scale = 5}, 4, false},
        {"zero border 3 scale 4", {}, 3, {.scale = 4, .border = true}, 2, false},
        {"blue ink scale 6", blue_ink, 0, {.scale = 6}, 1, false},
        {"card scale 8 all",
         testing::make_test_card(),
         5,
         {.inverse = true, .scale = 8, .border = true, .flash = true},
         4,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = screen::written_size(c.options);
        const Bytes file = write_png_screen(c.screen, c.border, c.options);
        // found collects the payloads of each chunk type in file order, which is why fcTL can be
        // indexed by frame. order keeps the whole sequence of types.
        std::map<std::string, std::vector<Bytes>> found;
        std::vector<std::string> order;
        for (auto& chunk : chunks_of(file)) {
            order.push_back(chunk.type);
            found[chunk.type].push_back(chunk.data);
        }
        // IHDR holds width, height, bit depth, colour type 3 (indexed), and then compression,
        // filter and interlace, all 0. at(0) throws, and so fails the test, when a chunk type is
        // absent.
        const Bytes& header = found["IHDR"].at(0);
        EXPECT_EQ(big_endian_32(header, 0), static_cast<std::uint32_t>(size.width));
        EXPECT_EQ(big_endian_32(header, 4), static_cast<std::uint32_t>(size.height));
        EXPECT_EQ(Bytes(header.begin() + 8, header.end()),
                  (Bytes{static_cast<std::uint8_t>(c.depth), 3, 0, 0, 0}));
        const Bytes phase0 = written_pixels(c.screen, c.border, c.options, false);
        // The palette must cover the highest index in both phases; for example, a highest index of
        // 3 means 4 entries, which is 12 bytes of PLTE.
        std::uint8_t highest = *std::max_element(phase0.begin(), phase0.end());
        if (c.animated) {
            const Bytes phase1 = written_pixels(c.screen, c.border, c.options, true);
            highest = std::max(highest, *std::max_element(phase1.begin(), phase1.end()));
        }
        const Bytes& palette = found["PLTE"].at(0);
        constexpr auto colours = spectrum_colour_bytes();
        EXPECT_EQ(palette, Bytes(colours.begin(), colours.begin() + 3 * (highest + 1)));
        // The default image in IDAT is always phase 0, whether or not the file is animated.
        EXPECT_EQ(decode_pixels(found["IDAT"].at(0), size.width, size.height, c.depth), phase0);
        if (!c.animated) {
            EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
            continue;
        }
        // acTL must come before the first fcTL, and that fcTL before IDAT, so the default image is
        // also frame 0.
        EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "acTL", "fcTL", "IDAT", "fcTL",
                                                   "fdAT", "IEND"}));
        EXPECT_EQ(found["acTL"].at(0), (Bytes{0, 0, 0, 2, 0, 0, 0, 0}));  // Two frames, for ever.
        for (std::uint32_t frame = 0; frame < 2; ++frame) {
            // Each fcTL holds a sequence number, width, height, x and y offsets, a delay numerator
            // and denominator, dispose op and blend op. Here the offsets are 0, the delay is
            // 32/100 s, and both ops are 0.
            const Bytes& control = found["fcTL"].at(frame);
            ASSERT_EQ(control.size(), 26u);
            EXPECT_EQ(big_endian_32(control, 0), frame);  // Sequence numbers 0 and 1.
            EXPECT_EQ(big_endian_32(control, 4), static_cast<std::uint32_t>(size.width));
            EXPECT_EQ(big_endian_32(control, 8), static_cast<std::uint32_t>(size.height));
            EXPECT_EQ(Bytes(control.begin() + 12, control.end()),
                      (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 100, 0, 0}));
        }
        const Bytes& frame_data = found["fdAT"].at(0);
        // fdAT starts with sequence number 2, following the two fcTL chunks numbered 0 and 1. The
        // rest is the zlib stream of phase 1.
        EXPECT_EQ(big_endian_32(frame_data, 0), 2u);
        EXPECT_EQ(decode_pixels(Bytes(frame_data.begin() + 4, frame_data.end()), size.width,
                                size.height, c.depth),
                  written_pixels(c.screen, c.border, c.options, true));
    }
}

}  // namespace
}  // namespace mirva::pictures
