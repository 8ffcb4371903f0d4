// SPDX-License-Identifier: GPL-3.0-or-later
// Tapes without a screen block are loaded on a Spectrum, end to end: the screens that loaders of
// their own make, --load for a tape that has one, and the message for a missing ROM.
#include <filesystem>

#include "support/e2e.h"
#include "support/tap_file.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

class LoadTapes : public MirvaTest {
protected:
    std::vector<std::uint8_t> loader_file(const std::string& name) {
        return read_file(fs::path(MIRVA_TEST_DATA) / "loaders" / name);
    }
};

TEST_F(LoadTapes, GivesTheScreensOfTapesWithoutAScreenBlock) {
    // A ROM-speed tape whose screen comes in two headerless blocks, and one whose loader of its
    // own reads a turbo block.
    for (const std::string stem : {"headerless", "turbo_screen"}) {
        const std::string tape = stem + (stem == "headerless" ? ".tap" : ".tzx");
        put(tape, loader_file(tape));
        expect_success(mirva({tape, stem + ".scr"}));
        EXPECT_EQ(get(stem + ".scr"), loader_file(stem + ".scr")) << tape;
    }
}

TEST_F(LoadTapes, LoadForcesALoadOfATapeWithAScreenBlock) {
    // SAVE "SCREEN" SCREEN$ gives its screen block; LOAD "" finds no program on it, and the
    // screen left holds only the ROM's "Bytes:" message.
    put("screen.tap", screen_tape(card));
    expect_success(mirva({"screen.tap", "block.scr"}));
    EXPECT_EQ(get("block.scr"), bytes_of(card));
    expect_message(mirva({"--load", "screen.tap", "loaded.scr"}),
                   "EL TAP no tiene ninguna pantalla");
    EXPECT_FALSE(exists("loaded.scr"));
}

TEST_F(LoadTapes, AMissingRomIsOneMessage) {
    // The program alone, away from the ROMs of its build folder.
    fs::create_directory(dir / "bin");
    fs::copy_file(MIRVA_BINARY, dir / "bin" / "mirva");
    put("headerless.tap", loader_file("headerless.tap"));
    RunOptions options;
    options.environment = {"MIRVA_ROMS=" + (dir / "nothing").string()};
    expect_message(run_program((dir / "bin" / "mirva").string(), {"headerless.tap", "out.scr"},
                               dir.path(), options),
                   "No se encuentra la ROM 48.rom");
    // The folder that MIRVA_ROMS names is looked in first.
    options.environment = {std::string("MIRVA_ROMS=") + MIRVA_ROMS_DIR};
    expect_success(run_program((dir / "bin" / "mirva").string(), {"headerless.tap", "out.scr"},
                               dir.path(), options));
}

}  // namespace
}  // namespace mirva::testing
