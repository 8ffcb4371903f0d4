// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions through the driver, in process: screens copied from screen and snapshot files,
// screens written as GIF and PCX pictures, pictures fitted to SCR and TAP screens with the
// palette options, smaller pictures centred first, and sources that cannot be read.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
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
screen::ScreenImage uniform_screen(const std::function<std::uint8_t(int)>& row_byte,
                                   std::uint8_t attribute) {
    screen::ScreenImage expected{};
    for (int y = 0; y < 192; ++y)
        for (std::size_t c = 0; c < 32; ++c)
            expected[screen::bitmap_row_offset(y) + c] = row_byte(y);
    std::fill(expected.begin() + screen::BITMAP_BYTES, expected.end(), attribute);
    return expected;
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
screen::ScreenImage expected_white_box(int left, int top, int width, int height) {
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
    return expected;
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

screen::ScreenImage expected_long_data() {
    screen::ScreenImage expected{};
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column)
            expected[screen::BITMAP_BYTES + static_cast<std::size_t>(row * 32 + column)] =
                (column + row) % 2 ? 0x3F : 0x09;
    return expected;
}

// A run that converts a source file: its bytes, the arguments (the first name is the source, the
// last the destination) and the destination's bytes.
struct Route {
    Bytes source;
    std::vector<std::string> arguments;
    Bytes expected;
};

class Routes : public DriverTest {
protected:
    void expect_routes(const std::vector<Route>& routes) {
        for (const auto& [source, arguments, expected] : routes) {
            std::vector<std::string> names;
            std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(names),
                         [](const std::string& argument) { return argument[0] != '-'; });
            SCOPED_TRACE(names.back());
            put(names.front(), source);
            expect_success(driver(arguments));
            EXPECT_EQ(get(names.back()), expected);
        }
    }
};

TEST_F(Routes, ScreenFilesAndSnapshotsGiveTheirScreenAsItIs) {
    auto longer = bytes_of(card);
    longer.resize(9000, 0x77);
    const Bytes copy = bytes_of(card);
    // A screen destination takes no options; names keep their own letter case.
    expect_routes({
        {copy, {"a.scr", "b.scr", "-b"}, copy},
        {copy, {"-I", "A.SCR", "C.Scr"}, copy},
        {longer, {"long.scr", "first.scr"}, copy},
        {make_sna(card, 2), {"game.sna", "sna.scr"}, copy},
        {make_snapshot_file(card, 38, 34, 4), {"game.sp", "sp.scr"}, copy},
        {make_snapshot_file(card, 16412, 27, 1), {"x.sit", "y.scr"}, copy},
    });
}

TEST_F(Routes, ScreensAreWrittenAsThePictureOfTheirOptions) {
    const auto random = make_random_screen(21);
    const auto gif = [](const screen::ScreenImage& screen, bool bw, bool inverse) {
        return pictures::write_gif_screen(screen, 0, {.bw = bw, .inverse = inverse});
    };
    const Bytes bw_pcx = pictures::write_pcx_screen(card, 0, {.bw = true, .inverse = false});
    const Bytes z80 = make_z80_v1(memory_48k(random), 0x20 | (3 << 1));
    expect_routes({
        {make_sna(card, 5), {"x.sna", "x.gif"}, gif(card, false, false)},
        {z80, {"game.z80", "game.gif"}, gif(random, false, false)},
        // The options stand anywhere, in either case.
        {bytes_of(card), {"x.scr", "plain.gif"}, gif(card, false, false)},
        {bytes_of(card), {"-b", "x.scr", "bw.gif"}, gif(card, true, false)},
        {bytes_of(card), {"x.scr", "-I", "inverse.gif"}, gif(card, false, true)},
        {bytes_of(card), {"-i", "-B", "x.scr", "both.gif"}, gif(card, true, true)},
        {make_sna(card, 2), {"-b", "game.sna", "sna.PCX"}, bw_pcx},
        {bytes_of(card), {"-b", "game.scr", "scr.PCX"}, bw_pcx},
        {screen_tape(card), {"-b", "game.tap", "tap.PCX"}, bw_pcx},
    });
}

TEST_F(Routes, PcxPicturesAreFittedToScreensAndTapes) {
    // Bright yellow is the ink (6), blue the paper (1); the paper's bright bit is clear.
    const auto plain = uniform_screen([](int y) { return y % 2 ? 0xF0 : 0x0F; }, 0x0E);
    // Inverse: yellow becomes (0, 0, 63), bright blue; blue becomes (63, 63, 13), bright
    // yellow, now the ink; the paper's bright bit is set.
    const auto inverse = uniform_screen([](int y) { return y % 2 ? 0x0F : 0xF0; }, 0x4E);
    // Grey: yellow becomes (42, 42, 42), white; blue (16, 16, 16), black.
    const auto grey = uniform_screen([](int y) { return y % 2 ? 0xF0 : 0x0F; }, 0x07);
    // Grey, then inverse: yellow 21, black; blue 47, white.
    const auto both = uniform_screen([](int y) { return y % 2 ? 0x0F : 0xF0; }, 0x07);
    const Bytes art = make_pcx(stripes());
    // An empty picture leaves only the margins.
    Bytes empty = make_pcx(white_box(1, 1));
    empty[4] = 1;  // xmin 1, xmax 0: width 0.
    const Bytes long_file = make_pcx(long_data());
    ASSERT_GT(long_file.size(), 98304u);
    expect_routes({
        {art, {"art.pcx", "art.scr"}, bytes_of(plain)},
        {art, {"art.pcx", "art.tap"}, screen_tape(plain)},
        {art, {"-i", "art.pcx", "inverse.scr"}, bytes_of(inverse)},
        {art, {"art.pcx", "grey.scr", "-B"}, bytes_of(grey)},
        {art, {"-i", "-b", "art.pcx", "both.tap"}, screen_tape(both)},
        // Smaller pictures are centred on index 0 in a 320x200 frame first. 100x50: frame rows
        // 75..124, columns 110..209; the screen's window starts at row 4, column 32.
        {make_pcx(white_box(100, 50)),
         {"even.pcx", "even.scr"},
         bytes_of(expected_white_box(78, 71, 100, 50))},
        // 99x49, lines padded to 100: the extra margin row goes above, the extra column right.
        {make_pcx(white_box(99, 49)),
         {"odd.pcx", "odd.tap"},
         screen_tape(expected_white_box(78, 72, 99, 49))},
        {make_pcx(white_box(1, 1)),
         {"dot.pcx", "dot.scr"},
         bytes_of(expected_white_box(127, 96, 1, 1))},
        {empty, {"empty.pcx", "empty.scr"}, bytes_of(uniform_screen([](int) { return 0; }, 0x24))},
        // Data longer than a frame are read from the file.
        {long_file, {"long.pcx", "long.scr"}, bytes_of(expected_long_data())},
    });
}

TEST_F(Routes, SmallerGifIsCentredOnBlack) {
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

TEST_F(Routes, WrittenGifGivesBackItsColoursAsAScreenOrATapeFromAnyFile) {
    put("x.scr", bytes_of(card));
    expect_success(driver({"x.scr", "art.gif"}));
    expect_success(driver({"art.gif", "art.scr"}));
    EXPECT_EQ(screen_colours(get("art.scr")), screen_colours(bytes_of(card)));
    expect_success(driver({"art.gif", "art.tap"}));
    auto tape = get("art.tap");
    ASSERT_EQ(tape.size(), containers::TAP_FILE_BYTES);
    EXPECT_EQ(Bytes(tape.begin() + 24, tape.begin() + 24 + 6912), get("art.scr"));
}

TEST_F(Routes, SourcesLargerThanTwoGibibytesAreRead) {
    put("big.sna", make_sna(card, 3));
    put("big.gif", pictures::write_gif_screen(card, 0, {}));
    put("art.gif", get("big.gif"));
    for (const std::string name : {"big.sna", "big.gif"})
        fs::resize_file(name, 5ull << 30);  // Sparse: they take no disk space.
    expect_success(driver({"big.sna", "sna.scr"}));
    EXPECT_EQ(get("sna.scr"), bytes_of(card));
    expect_success(driver({"big.gif", "big.scr"}));
    expect_success(driver({"art.gif", "art.scr"}));
    EXPECT_EQ(get("big.scr"), get("art.scr"));
}

TEST_F(Routes, UnreadableSourcesLeaveNoDestination) {
    put("a.scr", bytes_of(card));
    // One byte short of the screen, or of the header and screen, of each kind.
    put("short.sna", Bytes(27 + 6911));
    put("short.sp", Bytes(38 + 6911));
    put("short.sit", Bytes(16412 + 6911));
    put("short.scr", Bytes(6911));
    fs::create_directory("folder.scr");
    GifParts parts;
    parts.colour_table = test_colour_table(1);
    parts.width = 257;
    parts.height = 8;
    put("wide.gif", gif_bytes(parts));
    parts.width = 8;
    parts.codes = plain_lzw_codes(Bytes(64, 1), 2);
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
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"missing.sna", "out.scr"}, "Error abriendo el fichero missing.sna"},
        // Names keep their own letter case: A.SCR is another file than a.scr.
        {{"-I", "A.SCR", "C.Scr"}, "Error abriendo el fichero A.SCR"},
        {{"short.sna", "out.gif"}, "Error leyendo del fichero short.sna"},
        {{"short.sp", "out.scr"}, "Error leyendo del fichero short.sp"},
        {{"short.sit", "out.scr"}, "Error leyendo del fichero short.sit"},
        {{"short.scr", "out.scr"}, "Error leyendo del fichero short.scr"},
        {{"folder.scr", "out.scr"}, "Error leyendo del fichero folder.scr"},
        {{"a.scr", "nowhere/b.scr"}, "Error creando el fichero nowhere/b.scr"},
        {{"wide.gif", "out.scr"}, too_large},
        {{"local.gif", "out.scr"}, "La imagen tiene caracteristicas no soportadas por el programa"},
        {{"not.gif", "out.scr"}, "El fichero no es de tipo GIF"},
        {{"cut.gif", "out.scr"}, short_data},
        {{"text.pcx", "out.scr"}, "El fichero no es de tipo PCX"},
        {{"wide.pcx", "out.scr"}, too_large},
        {{"cut.pcx", "out.tap"}, short_data},
        {{"folder.pcx", "out.scr"}, short_data},
    };
    for (const auto& [arguments, message] : cases)
        expect_message(driver(arguments), message);
    EXPECT_EQ(names_in(dir.path()), sources);
}

}  // namespace
}  // namespace mirva::testing
