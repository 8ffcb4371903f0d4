// SPDX-License-Identifier: GPL-3.0-or-later
// --to=KIND converts many sources in one run: each into SOURCE.KIND (or NAME.KIND under
// --into), byte for byte what a run of its own writes; a refusal is one line naming its source
// and the others go on; a destination that exists is passed over.
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/tap_file.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

using Batch = MirvaTest;

TEST_F(Batch, ConvertsEverySourceReportsEachRefusalAndPassesOverWhatExists) {
    put("card.scr", bytes_of(card));
    put("card.tap", screen_tape(card));
    put("empty.tap", {});
    put("art.gif", {});
    put("done.scr", bytes_of(card));
    put("done.scr.png", {1, 2, 3});
    fs::create_directory(dir / "sub");
    put("sub/card.SCR", bytes_of(card));
    RunResult result = mirva({"--to=PNG", "-b", "card.scr", "card.tap", "empty.tap", "art.gif",
                              "done.scr", "sub/card.SCR", "--scale=2"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error,
              "empty.tap: EL TAP no tiene ninguna pantalla\n"
              "art.gif: No se puede convertir una imagen a otra del mismo tipo\n");
    // Every conversion is the one a run of its own makes, with the same options.
    ASSERT_EQ(mirva({"-b", "--scale=2", "card.scr", "single.png"}).exit_status, 0);
    for (const std::string name : {"card.scr.png", "card.tap.png", "sub/card.SCR.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exists(name));
        EXPECT_EQ(get(name), get("single.png"));
    }
    EXPECT_FALSE(exists("empty.tap.png"));
    EXPECT_FALSE(exists("art.gif.png"));
    EXPECT_EQ(get("done.scr.png"), (std::vector<std::uint8_t>{1, 2, 3}));
    // A second run finds every destination made: nothing to do, nothing to say.
    expect_success(mirva({"--to=png", "card.scr", "card.tap", "done.scr"}));
}

TEST_F(Batch, IntoPutsTheDestinationsInOneFolder) {
    put("card.scr", bytes_of(card));
    fs::create_directories(dir / "a" / "b");
    put("a/b/game.tap", screen_tape(card));
    fs::create_directory(dir / "out");
    expect_success(mirva({"--into=out", "--to=scr", "card.scr", "a/b/game.tap"}));
    EXPECT_EQ(get("out/card.scr.scr"), bytes_of(card));
    EXPECT_EQ(get("out/game.tap.scr"), bytes_of(card));
    // A destination folder that is missing fails each source, and the run says so.
    RunResult result = mirva({"--to=gif", "--into=missing", "card.scr"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, "card.scr: Error creando el fichero missing/card.scr.gif\n");
}

TEST_F(Batch, WrongKindsAndOptionsAreArgumentErrors) {
    put("card.scr", bytes_of(card));
    RunOptions english;
    english.environment = {"LC_ALL=C.UTF-8", "LANGUAGE=en",
                           std::string("MIRVA_LOCALEDIR=") + MIRVA_LOCALE_BUILD_DIR};
    struct Case {
        std::vector<std::string> arguments;
        std::string english;
    };
    const std::vector<Case> cases{
        {{"--to=sna", "card.scr"}, "mirva: invalid value in '--to=sna'"},
        {{"--to=png.gif", "card.scr"}, "mirva: invalid value in '--to=png.gif'"},
        {{"--to", "card.scr"}, "mirva: option '--to' needs a value"},
        {{"--to=png", "--to=gif", "card.scr"}, "mirva: option given twice '--to=gif'"},
        {{"--to=png", "card.scr", "notes.txt"}, "mirva: unknown file kind 'notes.txt'"},
        {{"--to=png"}, "mirva: missing source file"},
        {{"--into=out", "card.scr"}, "mirva: '--into=out' needs --to=KIND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        expect_message(run_mirva(dir, c.arguments, english), c.english + "\nTry 'mirva --help'.");
        RunResult spanish = mirva(c.arguments);
        EXPECT_EQ(spanish.exit_status, 1);
        EXPECT_TRUE(spanish.standard_error.starts_with("Visor de pantallas de Spectrum MIRVA v"));
    }
}

}  // namespace
}  // namespace mirva::testing
