// SPDX-License-Identifier: GPL-3.0-or-later
// --info over every kind of source, in process: what each reader noted while reading, the load
// a tape took, an archive's member, a disk's catalogue, a picture's size and colours, and the
// flash of the screen read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/scr.h"
#include "pictures/gif_writer.h"
#include "pictures/pcx.h"
#include "pictures/png_writer.h"
#include "support/archive_files.h"
#include "support/disk_images.h"
#include "support/driver_run.h"
#include "support/program_checks.h"
#include "support/run_program.h"
#include "support/snapshot_128k.h"
#include "support/szx_file.h"
#include "support/tap_file.h"
#include "support/tape_blocks.h"
#include "support/test_card.h"
#include "support/z80_snapshot.h"

namespace mirva::testing {
namespace {

// A screen with every cell white paper and black ink; flashing puts one flashing cell in it.
screen::ScreenImage plain_screen(bool flashing) {
    // The zeroed bitmap sets no ink pixels, so only the attributes matter.
    screen::ScreenImage screen{};
    // 0x38 is 0b00111000: flash and bright clear, paper bits 111 and ink bits 000.
    std::fill(screen.begin() + screen::BITMAP_BYTES, screen.end(), std::uint8_t{0x38});
    // Cell 100 differs between the two screens only in the top two bits. 0xB8 sets flash and 0x78
    // sets bright, so "flash" reports the flash bit and not just any change.
    screen[screen::BITMAP_BYTES + 100] = flashing ? 0xB8 : 0x78;  // F B PPP III: flash or bright.
    return screen;
}

// What --info=json, or the other format, prints for the file; empty after a failure.
std::string info_of(const std::string& path, const std::string& format = "--info=json") {
    // With no destination given, --info prints what was read instead of converting.
    DriverResult result = run_driver({format, path});
    // A failed run is flagged here, but its output is still returned, so the comparison that
    // follows fails too.
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    return result.standard_output;
}

TEST(Info, TellsWhatEachKindOfSourceGave) {
    const screen::ScreenImage still = plain_screen(false);
    const screen::ScreenImage flashing = plain_screen(true);
    Banks128k banks = make_banks(still);
    // Bank 7 holds the flashing screen and bank 5 the still one, so the reported flash tells which
    // bank was read. The 0x08 port value gives bank 7 and 0x00 gives bank 5.
    std::copy(flashing.begin(), flashing.end(), banks[7].begin());
    std::vector<std::uint8_t> z80_memory = memory_48k(still);
    const screen::Options options;
    // block_number counts every block from 1, empty ones included, which moves zeros.tap's data
    // from block 2 to 4. In disk.trd only the first screen-sized file is marked as the screen, and
    // its flash is the one reported. Its control byte prints as "?" and its quote is escaped.
    const struct {
        const char* name;
        Bytes bytes;  // Empty: a file of the repository, named from its root.
        std::string expected;
    } cases[] = {
        {"plain.scr", screen_bytes(flashing), R"("kind": "scr", "flash": true})"},
        {"saved.tap", screen_tape(still),
         R"("kind": "tap", "block_number": 2, "block_type": "standard", "block_flag": 255, )"
         R"("block_length": 6914, "loaded": false, "flash": false})"},
        {"zeros.tap", Bytes(4, 0) + screen_tape(still),  // Two empty blocks first.
         R"("kind": "tap", "block_number": 4, "block_type": "standard", "block_flag": 255, )"
         R"("block_length": 6914, "loaded": false, "flash": false})"},
        {"turbo.tzx",
         tzx_header() + tzx_standard_block(Bytes(19, 0)) +
             tzx_turbo_block(screen_data(still, 0x42)),
         R"("kind": "tzx", "block_number": 2, "block_type": "turbo", "block_flag": 66, )"
         R"("block_length": 6914, "loaded": false, "flash": false})"},
        {"shown.tzx", tzx_header() + tzx_screen_info_block(flashing, 3),
         R"("kind": "tzx", "block_number": 1, "block_type": "loading screen", "block_length": )"
         R"(6912, "loaded": false, "border": 3, "flash": true})"},
        {"data.pzx", pzx_header() + pzx_data_block(screen_data(still)),
         R"("kind": "pzx", "block_number": 2, "block_type": "DATA", "block_flag": 255, )"
         R"("block_length": 6914, "loaded": false, "flash": false})"},
        {"tests/data/loaders/drawn.tzx",
         {},
         R"("kind": "tzx", "loaded": true, "machine": "48K", "border": 1, "flash": false})"},
        {"small.sna", make_sna(flashing, 4),
         R"("kind": "sna", "machine": "48K", "border": 4, "flash": true})"},
        {"shadow.sna", make_sna_128(banks, 2, 0x08),
         R"("kind": "sna", "machine": "128K", "bank": 7, "border": 2, "flash": true})"},
        {"normal.sna", make_sna_128(banks, 6, 0x00),
         R"("kind": "sna", "machine": "128K", "bank": 5, "border": 6, "flash": false})"},
        {"plus2a.szx",
         make_szx(4, {spcr_chunk(3, 0x08), ramp_chunk(5, banks[5], true),
                      ramp_chunk(7, banks[7], false)}),
         R"("kind": "szx", "machine": "+2A", "bank": 7, "border": 3, "flash": true})"},
        {"old.z80", make_z80_v1(z80_memory, 0x0A),  // Flags: border 5, not packed.
         R"("kind": "z80", "machine": "48K", "border": 5, "flash": false})"},
        {"game.zip", python_zip({{"README", {1}}, {"GAME.SNA", make_sna(still, 1)}}, true),
         R"("kind": "zip", "member": "GAME.SNA", "member_kind": "sna", "machine": "48K", )"
         R"("border": 1, "flash": false})"},
        {"art.gif", pictures::write_gif_screen(still, 0, options),
         R"("kind": "gif", "width": 256, "height": 192, "colour_type": "indexed", )"
         R"("palette_colours": 16})"},
        {"art.pcx", pictures::write_pcx_screen(still, 0, options),
         R"("kind": "pcx", "width": 256, "height": 192, "colour_type": "indexed", )"
         R"("palette_colours": 256})"},
        {"art.png", pictures::write_png_screen(still, 0, options),
         R"("kind": "png", "width": 256, "height": 192, "colour_type": "indexed", )"
         R"("palette_colours": 16})"},
        {"disk.trd",
         trd_image({{"boot", 'B', 10, Bytes(300, 1)},
                    {"pic\"\x01", 'C', 16384, screen_bytes(flashing)},
                    {"later", 'C', 16384, screen_bytes(still)}}),
         R"("kind": "trd", "flash": true, "files": [)"
         R"({"name": "boot", "type": "B", "start": 10, "length": 300, "screen": false}, )"
         R"({"name": "pic\"?", "type": "C", "start": 16384, "length": 6912, "screen": true}, )"
         R"({"name": "later", "type": "C", "start": 16384, "length": 6912, "screen": false}]})"},
    };
    TemporaryDirectory dir;
    for (const auto& [name, bytes, expected] : cases) {
        SCOPED_TRACE(name);
        std::string path = (dir / name).string();
        // An empty byte list means a file kept in the repository, read through MIRVA_SOURCE_DIR,
        // so the full path is what gets printed.
        if (bytes.empty())
            path = std::string(MIRVA_SOURCE_DIR) + "/" + name;
        else
            write_file(path, bytes);
        // Each JSON line starts with the source path as given, so expected holds only the rest,
        // and one newline ends the line.
        std::string source = R"({"source": ")" + path + R"(", )";
        EXPECT_EQ(info_of(path), source + expected + "\n");
    }
}

TEST(Info, PrintsOneLabelledLineAValueAndOneAFile) {
    TemporaryDirectory dir;
    const std::string path = (dir / "disk.scl").string();
    // The second catalogue entry, of type '$', holds a screen.
    write_file(path, scl_image({{"intro", 'B', 0, Bytes(10, 1)},
                                {"pic", '$', 0, screen_bytes(plain_screen(false))}}));
    // The plain format prints one "label: value" line per value and one "file N:" line per
    // catalogue entry, with "screen" appended for the screen's file and flash written as yes or
    // no.
    EXPECT_EQ(info_of(path, "--info"),
              "source: " + path +
                  "\n"
                  "kind: scl\n"
                  "flash: no\n"
                  "file 1: \"intro\" type B, start 0, length 10\n"
                  "file 2: \"pic\" type $, start 0, length 6912, screen\n");
}

TEST(Info, UnreadableSourcesFailAsAConversionWould) {
    TemporaryDirectory dir;
    const std::string path = (dir / "empty.tap").string();
    write_file(path, {});
    // An empty TAP fails with the conversion's own message in both formats, printing nothing
    // first.
    for (const std::string format : {"--info", "--info=json"}) {
        expect_message(run_driver({format, path}), "EL TAP no tiene ninguna pantalla");
    }
}

}  // namespace
}  // namespace mirva::testing
