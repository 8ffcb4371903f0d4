// SPDX-License-Identifier: GPL-3.0-or-later
// GIF and PCX files through the driver, in process: screens written as pictures, pictures
// fitted to SCR and TAP screens with the palette options, smaller pictures centred first, and
// the readers' refusals.
#include <filesystem>
#include <functional>
#include <utility>

#include "containers/tap.h"
#include "pictures/gif_writer.h"
#include "pictures/pcx.h"
#include "screen/palette.h"
#include "screen/render.h"
#include "support/driver_run.h"
#include "support/gif_bytes.h"
#include "support/pcx_file.h"
#include "support/program_checks.h"
#include "support/tap_file.h"
#include "support/test_card.h"
#include "support/z80_snapshot.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

constexpr Rgb8 BRIGHT_YELLOW{252, 252, 0};  // (63, 63, 0) once shifted.
constexpr Rgb8 BLUE{0, 0, 200};             // (0, 0, 50).
constexpr Rgb8 GREEN{0, 200, 0};            // (0, 50, 0).
constexpr Rgb8 WHITE{200, 200, 200};        // (50, 50, 50).
constexpr Rgb8 RED{200, 0, 0};

// The colour of every pixel of a screen rendered at flash phase 0, as 6-bit components.
std::vector<screen::Rgb> screen_colours(const Bytes& bytes) {
    screen::ScreenImage screen{};
    EXPECT_EQ(bytes.size(), screen.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), screen.size()), screen.begin());
    auto picture = screen::render_screen(screen, false, false, false);
    std::vector<screen::Rgb> colours;
    for (std::size_t i = 0; i < screen::SCREEN_PIXELS; ++i)
        colours.push_back(screen::spectrum_palette[picture.pixels[i]]);
    return colours;
}

// A screen whose every bitmap byte is the function of its pixel row and every attribute one
// value.
Bytes uniform_screen(const std::function<std::uint8_t(int)>& row_byte, std::uint8_t attribute) {
    screen::ScreenImage expected{};
    for (int y = 0; y < 192; ++y)
        for (std::size_t c = 0; c < 32; ++c)
            expected[screen::bitmap_row_offset(y) + c] = row_byte(y);
    std::fill(expected.begin() + screen::BITMAP_BYTES, expected.end(), attribute);
    return bytes_of(expected);
}

Bytes tape_of(const Bytes& screen_bytes) {
    screen::ScreenImage screen{};
    std::copy_n(screen_bytes.begin(), screen.size(), screen.begin());
    return screen_tape(screen);
}

// Blue with bright yellow in the right half of every cell on even rows, the left half on odd.
PcxPicture stripes() {
    PcxPicture picture{.width = 256, .height = 192, .palette = {BLUE, BRIGHT_YELLOW}};
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            picture.pixels.push_back(static_cast<std::uint8_t>((x / 4 + y) % 2));
    return picture;
}

// A width x height picture of white, index 5, on a palette whose entry 0 is green and whose
// padding bytes are red: leaked padding or wrong margins show up in the fit.
PcxPicture white_box(int width, int height) {
    PcxPicture picture{.width = width, .height = height};
    picture.pixels.assign(static_cast<std::size_t>(width * height), 5);
    picture.palette = {GREEN, {}, {}, {}, {}, WHITE, RED};
    picture.padding = 6;
    return picture;
}

// What fitting gives for white_box centred in 256x192 at the given place: green outside
// (0x24), white inside (0x3F), white ink on green paper where a cell holds both.
Bytes expected_white_box(int left, int top, int width, int height) {
    screen::ScreenImage expected{};
    auto inside = [&](int x, int y) {
        return x >= left && x < left + width && y >= top && y < top + height;
    };
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            int count = 0;
            for (int y = row * 8; y < row * 8 + 8; ++y)
                for (int x = column * 8; x < column * 8 + 8; ++x)
                    count += inside(x, y) ? 1 : 0;
            std::uint8_t attribute = count == 0 ? 0x24 : count == 64 ? 0x3F : 0x27;
            expected[screen::BITMAP_BYTES + static_cast<std::size_t>(row * 32 + column)] =
                attribute;
            if (attribute != 0x27)
                continue;
            for (int y = row * 8; y < row * 8 + 8; ++y) {
                std::uint8_t bits = 0;
                for (int x = column * 8; x < column * 8 + 8; ++x)
                    bits = static_cast<std::uint8_t>((bits << 1) | (inside(x, y) ? 1 : 0));
                expected[screen::bitmap_row_offset(y) + static_cast<std::size_t>(column)] = bits;
            }
        }
    }
    return bytes_of(expected);
}

// Every pixel differs from its neighbours and is 0xC0 or above, so each takes a count byte:
// 98304 bytes of data, more than a frame. Entries 0xC0 and 0xC1 are blue, 0xC2 and 0xC3
// white, in a checkerboard of cells.
PcxPicture long_data() {
    PcxPicture picture{.width = 256, .height = 192};
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            picture.pixels.push_back(
                static_cast<std::uint8_t>(0xC0 + 2 * ((x / 8 + y / 8) % 2) + x % 2));
    picture.palette.assign(256, BLUE);
    picture.palette[0xC2] = WHITE;
    picture.palette[0xC3] = WHITE;
    return picture;
}

Bytes expected_long_data() {
    screen::ScreenImage expected{};
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column)
            expected[screen::BITMAP_BYTES + static_cast<std::size_t>(row * 32 + column)] =
                (column + row) % 2 ? 0x3F : 0x09;
    return bytes_of(expected);
}

// One source file and the destination a run makes of it.
struct Route {
    std::string source;
    Bytes bytes;
    std::vector<std::string> arguments;
    std::string destination;
    Bytes expected;
};

class PictureRoutes : public DriverTest {
protected:
    void expect_routes(const std::vector<Route>& routes) {
        for (const Route& route : routes) {
            SCOPED_TRACE(route.destination);
            put(route.source, route.bytes);
            expect_success(driver(route.arguments));
            EXPECT_EQ(get(route.destination), route.expected);
        }
    }
};

TEST_F(PictureRoutes, ScreensAreWrittenAsThePictureOfTheirOptions) {
    const auto random = make_random_screen(21);
    const auto gif = [](const screen::ScreenImage& screen, bool bw, bool inverse) {
        return pictures::write_gif_screen(screen, 0, {.bw = bw, .inverse = inverse});
    };
    const Bytes bw_pcx = pictures::write_pcx_screen(card, 0, {.bw = true, .inverse = false});
    expect_routes({
        {"x.sna", make_sna(card, 5), {"x.sna", "x.gif"}, "x.gif", gif(card, false, false)},
        {"game.z80",
         make_z80_v1(memory_48k(random), 0x20 | (3 << 1)),
         {"game.z80", "game.gif"},
         "game.gif",
         gif(random, false, false)},
        // The options stand anywhere, in either case.
        {"x.scr", bytes_of(card), {"x.scr", "plain.gif"}, "plain.gif", gif(card, false, false)},
        {"x.scr", bytes_of(card), {"-b", "x.scr", "bw.gif"}, "bw.gif", gif(card, true, false)},
        {"x.scr", bytes_of(card), {"x.scr", "-I", "inv.gif"}, "inv.gif", gif(card, false, true)},
        {"x.scr",
         bytes_of(card),
         {"-i", "-B", "x.scr", "both.gif"},
         "both.gif",
         gif(card, true, true)},
        {"game.sna", make_sna(card, 2), {"-b", "game.sna", "sna.PCX"}, "sna.PCX", bw_pcx},
        {"game.scr", bytes_of(card), {"-b", "game.scr", "scr.PCX"}, "scr.PCX", bw_pcx},
        {"game.tap", screen_tape(card), {"-b", "game.tap", "tap.PCX"}, "tap.PCX", bw_pcx},
    });
}

TEST_F(PictureRoutes, PcxPicturesAreFittedToScreensAndTapes) {
    // Bright yellow is the ink (6), blue the paper (1); the paper's bright bit is clear.
    const Bytes plain = uniform_screen([](int y) { return y % 2 ? 0xF0 : 0x0F; }, 0x0E);
    // Inverse: yellow becomes (0, 0, 63), bright blue; blue becomes (63, 63, 13), bright
    // yellow, now the ink; the paper's bright bit is set.
    const Bytes inverse = uniform_screen([](int y) { return y % 2 ? 0x0F : 0xF0; }, 0x4E);
    // Grey: yellow becomes (42, 42, 42), white; blue (16, 16, 16), black.
    const Bytes grey = uniform_screen([](int y) { return y % 2 ? 0xF0 : 0x0F; }, 0x07);
    // Grey, then inverse: yellow 21, black; blue 47, white.
    const Bytes both = uniform_screen([](int y) { return y % 2 ? 0x0F : 0xF0; }, 0x07);
    const Bytes art = make_pcx(stripes());
    // An empty picture leaves only the margins.
    Bytes empty = make_pcx(white_box(1, 1));
    empty[4] = 1;  // xmin 1, xmax 0: width 0.
    const Bytes long_file = make_pcx(long_data());
    ASSERT_GT(long_file.size(), 98304u);
    expect_routes({
        {"art.pcx", art, {"art.pcx", "art.scr"}, "art.scr", plain},
        {"art.pcx", art, {"art.pcx", "art.tap"}, "art.tap", tape_of(plain)},
        {"art.pcx", art, {"-i", "art.pcx", "inverse.scr"}, "inverse.scr", inverse},
        {"art.pcx", art, {"art.pcx", "grey.scr", "-B"}, "grey.scr", grey},
        {"art.pcx", art, {"-i", "-b", "art.pcx", "both.tap"}, "both.tap", tape_of(both)},
        // Smaller pictures are centred on index 0 in a 320x200 frame first. 100x50: frame rows
        // 75..124, columns 110..209; the screen's window starts at row 4, column 32.
        {"even.pcx",
         make_pcx(white_box(100, 50)),
         {"even.pcx", "even.scr"},
         "even.scr",
         expected_white_box(78, 71, 100, 50)},
        // 99x49, lines padded to 100: the extra margin row goes above, the extra column right.
        {"odd.pcx",
         make_pcx(white_box(99, 49)),
         {"odd.pcx", "odd.tap"},
         "odd.tap",
         tape_of(expected_white_box(78, 72, 99, 49))},
        {"dot.pcx",
         make_pcx(white_box(1, 1)),
         {"dot.pcx", "dot.scr"},
         "dot.scr",
         expected_white_box(127, 96, 1, 1)},
        {"empty.pcx",
         empty,
         {"empty.pcx", "empty.scr"},
         "empty.scr",
         uniform_screen([](int) { return 0; }, 0x24)},
        // Data longer than a frame are read from the file.
        {"long.pcx", long_file, {"long.pcx", "long.scr"}, "long.scr", expected_long_data()},
    });
}

TEST_F(PictureRoutes, SmallerGifIsCentredOnBlack) {
    // A 100x50 picture of black (0) and bright yellow (1): every 8x8 cell holds at most these
    // two colours, so the screen shows the picture exactly.
    GifParts parts;
    parts.colour_table = {0, 0, 0, 252, 252, 0};
    parts.width = 100;
    parts.height = 50;
    Bytes pixels(100 * 50);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(((i % 100) / 3 + (i / 100) / 5) % 2);
    parts.codes = plain_lzw_codes(pixels, 2);
    put("small.gif", gif_bytes(parts));
    expect_success(driver({"small.gif", "small.scr"}));
    // It stands at column 78 and row 71, centred as in a 320x200 frame, the odd margin column
    // on the right; black around.
    const auto colours = screen_colours(get("small.scr"));
    const screen::Rgb black{0, 0, 0};
    const screen::Rgb yellow{63, 63, 0};
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool inside = x >= 78 && x < 178 && y >= 71 && y < 121;
            const bool lit = inside && pixels[static_cast<std::size_t>((y - 71) * 100 + x - 78)];
            ASSERT_EQ(colours[static_cast<std::size_t>(y * 256 + x)], lit ? yellow : black)
                << "pixel " << x << "," << y;
        }
    }
}

TEST_F(PictureRoutes, WrittenGifGivesBackItsColoursAsAScreenOrATapeFromAnyFile) {
    put("x.scr", bytes_of(card));
    expect_success(driver({"x.scr", "art.gif"}));
    expect_success(driver({"art.gif", "art.scr"}));
    EXPECT_EQ(screen_colours(get("art.scr")), screen_colours(bytes_of(card)));
    expect_success(driver({"art.gif", "art.tap"}));
    auto tape = get("art.tap");
    ASSERT_EQ(tape.size(), containers::TAP_FILE_BYTES);
    EXPECT_EQ(Bytes(tape.begin() + 24, tape.begin() + 24 + 6912), get("art.scr"));
    // A picture is read from a file larger than 2 GiB, sparse, taking no disk space.
    fs::copy_file("art.gif", "big.gif");
    fs::resize_file("big.gif", 5ull << 30);
    expect_success(driver({"big.gif", "big.scr"}));
    EXPECT_EQ(get("big.scr"), get("art.scr"));
}

TEST_F(PictureRoutes, UnreadablePicturesLeaveNoDestination) {
    GifParts parts;
    parts.colour_table = test_colour_table(1);
    parts.width = 8;
    parts.height = 8;
    parts.codes = plain_lzw_codes(Bytes(64, 1), 2);
    const Bytes comment{0x21, 0xFE, 2, 'h', 'i', 0};
    parts.extensions = {graphic_control_extension(), comment, {0x3B}};
    put("stray.gif", gif_bytes(parts));
    parts.extensions = {};
    parts.width = 257;
    put("wide.gif", gif_bytes(parts));
    parts.width = 8;
    parts.image_flags = 0x87;
    put("local.gif", gif_bytes(parts));
    parts.image_flags = 0;
    Bytes cut_gif = gif_bytes(parts);
    cut_gif.resize(32);  // The data's first sub-block comes short.
    put("cut.gif", cut_gif);
    put("not.gif", bytes_of(card));
    put("text.pcx", Bytes(2000, 'x'));
    put("wide.pcx", make_pcx(white_box(257, 1)));
    Bytes cut_pcx = make_pcx(stripes());
    cut_pcx.resize(cut_pcx.size() - 1);
    put("cut.pcx", cut_pcx);
    fs::create_directory("folder.pcx");
    const std::set<std::string> sources = names_in(dir.path());

    const std::string too_large = "La imagen no es 256x192 8bpp o menor";
    const std::string short_data = "Error leyendo datos del fichero";
    const struct {
        std::string source;
        std::string destination;
        std::string message;
    } cases[] = {
        {"stray.gif", "out.scr", too_large},
        {"wide.gif", "out.scr", too_large},
        {"local.gif", "out.scr", "La imagen tiene caracteristicas no soportadas por el programa"},
        {"not.gif", "out.scr", "El fichero no es de tipo GIF"},
        {"cut.gif", "out.scr", short_data},
        {"text.pcx", "out.scr", "El fichero no es de tipo PCX"},
        {"wide.pcx", "out.scr", too_large},
        {"cut.pcx", "out.tap", short_data},
        {"folder.pcx", "out.scr", short_data},
        {"missing.pcx", "out.scr", "Error abriendo el fichero missing.pcx"},
    };
    for (const auto& [source, destination, message] : cases)
        expect_message(driver({source, destination}), message);
    EXPECT_EQ(names_in(dir.path()), sources);

    // Extensions before the image are read past.
    parts.extensions = {graphic_control_extension()};
    put("one.gif", gif_bytes(parts));
    parts.extensions = {graphic_control_extension(), comment};
    put("two.gif", gif_bytes(parts));
    expect_success(driver({"one.gif", "one.scr"}));
    expect_success(driver({"two.gif", "two.scr"}));
    EXPECT_EQ(get("two.scr"), get("one.scr"));
}

}  // namespace
}  // namespace mirva::testing
