// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files through the command line: screens written as GIF, GIF pictures fitted to screens.
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <utility>

#include "base/byte_source.h"
#include "containers/tap.h"
#include "pictures/gif_reader.h"
#include "pictures/gif_writer.h"
#include "screen/palette.h"
#include "screen/render.h"
#include "support/e2e.h"
#include "support/gif_bytes.h"
#include "support/test_card.h"
#include "support/z80_snapshot.h"

namespace mirva::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The colour of every pixel of a screen rendered at flash phase 0, as 8-bit components.
std::vector<screen::Rgb> screen_colours(const screen::ScreenImage& screen) {
    // With the black-and-white and inverse flags off and flash at phase 0, picture.pixels holds
    // palette indices, and spectrum_palette turns each index into its colour.
    auto picture = screen::render_screen(screen, false, false, false);
    std::vector<screen::Rgb> colours;
    // Only the first SCREEN_PIXELS entries are read, which is the 256x192 screen area in row
    // order. Index y * 256 + x is therefore the pixel at x, y, as SmallerPictureIsCentredOnBlack
    // relies on.
    for (std::size_t i = 0; i < screen::SCREEN_PIXELS; ++i)
        colours.push_back(screen::spectrum_palette[picture.pixels[i]]);
    return colours;
}

// The size mismatch is reported but not fatal. copy_n takes the smaller size, so a short file
// leaves the rest of the screen zero and a long one is cut. The caller then fails on colours
// instead of reading out of range.
screen::ScreenImage screen_of(const Bytes& bytes) {
    screen::ScreenImage screen{};
    EXPECT_EQ(bytes.size(), screen.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), screen.size()), screen.begin());
    return screen;
}

// A 100x50 picture of black (0) and bright yellow (1), and its pixels.
std::pair<Bytes, Bytes> small_picture() {
    // 0x80 sets the GIF global colour table flag with a size field of 0, which means 2 entries.
    // That matches the six bytes of the table below.
    GifParts parts;
    parts.screen_flags = 0x80;
    // Entry 1 is 252,252,0, which becomes 63,63,0 once mirva keeps six bits per component. That is
    // the yellow the centring test expects.
    parts.colour_table = {0, 0, 0, 252, 252, 0};
    parts.width = 100;
    parts.height = 50;
    // 2 is the smallest minimum code size GIF allows, even for two colours.
    parts.minimum_code_size = 2;
    Bytes pixels(100 * 50);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(((i % 100) / 3 + (i / 100) / 5) % 2);
    // The pixels are returned with the file so the caller can check the screen against exactly
    // what was encoded.
    parts.codes = plain_lzw_codes(pixels, 2);
    return {gif_bytes(parts), pixels};
}

// The index at x, y of the small picture centred in a 256x192 screen: it stands at column 78
// and row 71, centred as in a 320x200 frame, the odd margin column on the right; index 0 around.
std::uint8_t small_picture_index(const Bytes& pixels, int x, int y) {
    // The margins are (256-100)/2 = 78 and (192-50)/2 = 71, so the picture covers columns 78..177
    // and rows 71..120.
    bool inside = x >= 78 && x < 178 && y >= 71 && y < 121;
    // Outside the picture the index is 0, which is black in the small picture's table.
    return inside ? pixels[static_cast<std::size_t>((y - 71) * 100 + x - 78)] : 0;
}

using Gif = MirvaTest;

// The written file must equal the library writer's output with default options. Reading it back
// then checks that the bytes decode to the rendered screen.
TEST_F(Gif, SnapshotScreenIsWrittenAsGif) {
    put("x.sna", make_sna(card, 5));
    expect_success(mirva({"x.sna", "x.gif"}));
    auto file = read_file(dir / "x.gif");
    EXPECT_EQ(file, pictures::write_gif_screen(card, 0, {}));
    // It reads back as the rendered screen with the Spectrum colours.
    screen::Palette palette{};
    base::MemorySource source(file);
    auto picture = pictures::read_gif_picture(source, palette);
    auto rendered = screen::render_screen(card, false, false, false);
    EXPECT_EQ(picture.pixels, rendered.pixels);
    // Only as many palette entries as spectrum_palette holds are compared. Entries the reader may
    // have set beyond those are not checked.
    EXPECT_TRUE(std::equal(screen::spectrum_palette.begin(), screen::spectrum_palette.end(),
                           palette.begin()));
}

// A random screen (seed 21) placed in 48K memory inside a version 1 Z80 snapshot must come out as
// that screen's GIF.
TEST_F(Gif, Z80SnapshotScreenIsWrittenAsGif) {
    auto random = make_random_screen(21);
    put("game.z80", make_z80_v1(memory_48k(random), 0x20 | (3 << 1)));
    expect_success(mirva({"game.z80", "game.gif"}));
    EXPECT_EQ(read_file(dir / "game.gif"), pictures::write_gif_screen(random, 0, {}));
}

// Options may stand before, between or after the file names. Case does not matter: -b and -B both
// give black and white, and -i and -I both give inverse.
TEST_F(Gif, ScreenFileWithOptionsIsRenderedAccordingly) {
    put("x.scr", bytes_of(card));
    expect_success(mirva({"x.scr", "plain.gif"}));
    expect_success(mirva({"-b", "x.scr", "bw.gif"}));
    expect_success(mirva({"x.scr", "-I", "inverse.gif"}));
    expect_success(mirva({"-i", "-B", "x.scr", "both.gif"}));
    EXPECT_EQ(read_file(dir / "plain.gif"), pictures::write_gif_screen(card, 0, {}));
    EXPECT_EQ(read_file(dir / "bw.gif"),
              pictures::write_gif_screen(card, 0, {.bw = true, .inverse = false}));
    EXPECT_EQ(read_file(dir / "inverse.gif"),
              pictures::write_gif_screen(card, 0, {.bw = false, .inverse = true}));
    EXPECT_EQ(read_file(dir / "both.gif"),
              pictures::write_gif_screen(card, 0, {.bw = true, .inverse = true}));
    // The inequalities make sure each option changes the output at all. Equality with the writer
    // alone would not show that the writer honours the options.
    EXPECT_NE(read_file(dir / "bw.gif"), read_file(dir / "plain.gif"));
    EXPECT_NE(read_file(dir / "both.gif"), read_file(dir / "bw.gif"));

    // An all-zero screen gives a fixed file.
    put("zero.scr", Bytes(6912, 0));
    expect_success(mirva({"zero.scr", "zero.gif"}));
    auto zero = read_file(dir / "zero.gif");
    // Its size and one byte are pinned, and it must end with 0x3B, the GIF trailer.
    ASSERT_EQ(zero.size(), 380u);
    EXPECT_EQ(zero[73], 0x10);
    EXPECT_EQ(zero.back(), 0x3B);
}

// Colours are compared, not screen bytes, because different bitmap and attribute bytes can show
// the same colours, such as ink and paper swapped with the bitmap inverted.
TEST_F(Gif, WrittenGifConvertsBackToTheSameColours) {
    put("x.scr", bytes_of(card));
    expect_success(mirva({"x.scr", "art.gif"}));
    expect_success(mirva({"art.gif", "art.scr"}));
    EXPECT_EQ(screen_colours(screen_of(read_file(dir / "art.scr"))), screen_colours(card));
}

TEST_F(Gif, SmallerPictureIsCentredOnBlack) {
    // Black and bright yellow: every 8x8 cell holds at most these two colours, so the screen
    // shows the picture exactly.
    auto [file, pixels] = small_picture();
    put("small.gif", file);
    expect_success(mirva({"small.gif", "small.scr"}));
    // The GIF has only two colours, so the screen must reproduce it pixel for pixel.
    auto colours = screen_colours(screen_of(read_file(dir / "small.scr")));
    const screen::Rgb black{0, 0, 0};
    // 63 is 252 shifted right by two, the six-bit form of the GIF's yellow.
    const screen::Rgb yellow{63, 63, 0};
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            auto expected = small_picture_index(pixels, x, y) ? yellow : black;
            // An ASSERT stops at the first wrong pixel rather than reporting thousands.
            ASSERT_EQ(colours[static_cast<std::size_t>(y * 256 + x)], expected)
                << "pixel " << x << "," << y;
        }
    }
}

// The tape made from the GIF must hold the same screen that the SCR conversion gives.
TEST_F(Gif, PictureIsWrittenAsATape) {
    put("x.scr", bytes_of(card));
    expect_success(mirva({"x.scr", "art.gif"}));
    expect_success(mirva({"art.gif", "art.scr"}));
    expect_success(mirva({"art.gif", "art.tap"}));
    auto tape = read_file(dir / "art.tap");
    ASSERT_EQ(tape.size(), containers::TAP_FILE_BYTES);
    // The screen's 6912 bytes start 24 bytes in. Before them come the 21 bytes of the TAP header
    // block (length word plus 19 bytes) and the data block's length word and flag byte.
    EXPECT_EQ(Bytes(tape.begin() + 24, tape.begin() + 24 + 6912), read_file(dir / "art.scr"));
}

// All of these pictures are 8x8 and use a single colour.
TEST_F(Gif, ReadsPastEveryExtensionAndRefusesOversizedPictures) {
    GifParts parts;
    parts.colour_table = test_colour_table(1);
    parts.width = 8;
    parts.height = 8;
    parts.codes = plain_lzw_codes(Bytes(64, 1), 2);
    parts.extensions = {graphic_control_extension()};
    put("one.gif", gif_bytes(parts));
    // 0x21 0xFE opens a GIF comment extension: one sub-block of two bytes "hi", then a zero
    // terminator.
    parts.extensions = {graphic_control_extension(), {0x21, 0xFE, 2, 'h', 'i', 0}};
    put("two.gif", gif_bytes(parts));
    // A trailer byte before the image descriptor is refused with the same message as an oversized
    // picture.
    parts.extensions = {graphic_control_extension(), {0x21, 0xFE, 2, 'h', 'i', 0}, {0x3B}};
    put("stray.gif", gif_bytes(parts));
    parts.extensions = {};
    // 257 is one column past the 256 limit.
    parts.width = 257;
    put("wide.gif", gif_bytes(parts));
    parts.width = 8;
    // 0x87 sets a local colour table of 256 entries, which is refused as an unsupported feature.
    parts.image_flags = 0x87;
    put("local.gif", gif_bytes(parts));

    const std::string too_large = "La imagen no es 256x192 8bpp o menor";
    expect_message(mirva({"stray.gif", "out.scr"}), too_large);
    expect_message(mirva({"wide.gif", "out.scr"}), too_large);
    expect_message(mirva({"local.gif", "out.scr"}),
                   "La imagen tiene caracteristicas no soportadas por el programa");
    put("not.gif", bytes_of(card));
    expect_message(mirva({"not.gif", "out.scr"}), "El fichero no es de tipo GIF");
    // The local table flag is cleared so that cut.gif fails only because it is short.
    parts.image_flags = 0;
    auto cut = gif_bytes(parts);
    cut.resize(32);  // The data's first sub-block comes short.
    put("cut.gif", cut);
    expect_message(mirva({"cut.gif", "out.scr"}), "Error leyendo datos del fichero");
    // None of the failures leaves an output file.
    EXPECT_FALSE(exists("out.scr"));
    expect_success(mirva({"one.gif", "out.scr"}));  // Extensions are read past.
    expect_success(mirva({"two.gif", "two.scr"}));
    // The comment extension does not change the picture: two.gif converts to the same screen as
    // one.gif.
    EXPECT_EQ(get("two.scr"), get("out.scr"));
}

TEST_F(Gif, ReadsPictureFromFileLargerThanTwoGibibytes) {
    put("x.scr", bytes_of(card));
    expect_success(mirva({"x.scr", "art.gif"}));
    std::filesystem::copy_file(dir / "art.gif", dir / "big.gif");
    // 5 << 30 is 5 GiB, past both the signed and unsigned 32-bit ranges. The zeros after the GIF
    // trailer must not affect the result.
    std::filesystem::resize_file(dir / "big.gif", 5ull << 30);  // Sparse: takes no disk space.
    expect_success(mirva({"art.gif", "art.scr"}));
    expect_success(mirva({"big.gif", "big.scr"}));
    EXPECT_EQ(read_file(dir / "big.scr"), read_file(dir / "art.scr"));
}

}  // namespace
}  // namespace mirva::testing
