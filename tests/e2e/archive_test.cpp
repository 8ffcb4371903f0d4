// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP and gzip sources end to end, made by Python's zipfile and gzip: the member stands for the
// source in everything, its pair rules included; the refusals leave no destination. Bombs and
// damaged archives are tested in process (damaged ones also by the robustness test).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "support/archive_files.h"
#include "support/e2e.h"
#include "support/test_card.h"
#include "support/z80_snapshot.h"

namespace mirva::testing {
namespace {

// A tiny non-image payload, used both as a member to be passed over and as content too short to be
// a snapshot.
const std::vector<std::uint8_t> TEXT{'h', 'o', 'l', 'a', '\n'};

class Archive : public MirvaTest {
protected:
    std::vector<std::uint8_t> z80 = make_z80_v1(memory_48k(card), 0x20);

    // What mirva makes of the arguments, the destination last.
    std::vector<std::uint8_t> made(const std::vector<std::string>& arguments) {
        // Fails the test unless the run succeeds, then returns the bytes written to the last
        // argument, the destination.
        expect_success(mirva(arguments));
        return get(arguments.back());
    }
    // Like mirva, but with extra environment variables for the child process.
    RunResult mirva_with(const std::vector<std::string>& arguments,
                         std::vector<std::string> environment) {
        return run_mirva(dir, arguments, {.environment = std::move(environment)});
    }
};

TEST_F(Archive, TheMemberGivesExactlyWhatItGivesDirectly) {
    put("game.z80", z80);
    put("game.sna", make_sna(card, 3));
    put("card.scr", bytes_of(card));
    const auto gif = made({"card.scr", "card.gif"});
    // The first member is text and must be passed over. The snapshot sits in a folder under an
    // upper-case name and is still expected to be found.
    put("stored.zip", python_zip({{"readme.txt", TEXT}, {"GAME/GAME.Z80", z80}}, false));
    put("deflated.ZIP", python_zip({{"notes.txt", TEXT}, {"card.gif", gif}}, true));
    put("game.sna.gz", python_gzip(make_sna(card, 3)));

    EXPECT_EQ(made({"stored.zip", "stored.scr"}), bytes_of(card));
    EXPECT_EQ(made({"-i", "stored.zip", "stored.gif"}), made({"-i", "game.z80", "game.gif"}));
    // A zipped GIF must convert exactly as the same GIF does as a file of its own.
    EXPECT_EQ(made({"deflated.ZIP", "deflated.scr"}), made({"card.gif", "fitted.scr"}));
    EXPECT_EQ(made({"game.sna.gz", "gz.scr"}), bytes_of(card));
    // Options such as -b must apply to a gzip member as they do to the plain file.
    EXPECT_EQ(made({"-b", "game.sna.gz", "gz.pcx"}), made({"-b", "game.sna", "sna.pcx"}));
}

TEST_F(Archive, PairRulesAreThoseOfTheMember) {
    const std::string same = "No se puede convertir una imagen a otra del mismo tipo";
    const std::string bad = "El formato de destino no puede ser ese";
    put("card.scr", bytes_of(card));
    put("z80.zip", python_zip({{"game.z80", z80}}, true));
    put("gif.zip", python_zip({{"card.gif", made({"card.scr", "card.gif"})}}, true));
    put("game.z80.gz", python_gzip(z80));
    // The member's kind, not the archive's, decides what is the same type. A z80 member refuses
    // z80 and sna destinations, a GIF member refuses pcx, and archive formats are never
    // destinations.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals{
        {{"z80.zip", "b.z80"}, same}, {{"z80.zip", "b.sna"}, same},
        {{"gif.zip", "b.gif"}, same}, {{"game.z80.gz", "b.slt"}, same},
        {{"z80.zip", "b.zip"}, bad},  {{"game.z80.gz", "b.gz"}, bad},
        {{"gif.zip", "b.pcx"}, same},
    };
    for (const auto& [arguments, message] : refusals) {
        expect_message(mirva(arguments), message);
        // A refusal must not leave a partial destination behind.
        EXPECT_FALSE(exists(arguments.back())) << arguments.back();
    }
    // An existing destination is refused and its bytes are left as they were.
    put("b.scr", TEXT);
    expect_message(mirva({"z80.zip", "b.scr"}), "Ya existe el fichero b.scr");
    EXPECT_EQ(get("b.scr"), TEXT);
}

TEST_F(Archive, RefusalsNameTheArchiveAndLeaveNoDestination) {
    // None of these members yields a screen: a text file, a nested zip, a gzip inside the zip and
    // a folder entry whose name ends in .scr.
    put("none.zip", python_zip({{"readme.txt", TEXT},
                                {"inner.zip", python_zip({{"game.z80", z80}}, true)},
                                {"game.z80.gz", python_gzip(z80)},
                                {"folder.scr/", {}}},
                               false));
    put("notes.txt.gz", python_gzip(TEXT));
    // short.z80 holds only the five bytes of TEXT, so reading it as a snapshot runs out of data
    // and gives a read error, not a "no screen" refusal.
    put("short.zip", python_zip({{"readme.txt", TEXT}, {"short.z80", TEXT}}, true));
    put("empty.zip", python_zip({}, false));
    // 65792 bytes beginning "MV - SNA", refused as not from a Spectrum.
    std::vector<std::uint8_t> cpc(65536 + 256, 0);
    const std::string signature = "MV - SNA";
    std::copy(signature.begin(), signature.end(), cpc.begin());
    put("cpc.zip", python_zip({{"cpc.sna", cpc}}, true));
    // A progressive JPEG of 8192x4096 grey pixels, whose coefficients take 64 MiB, padded to
    // 2 MB: as a file it may take that much, as the member of a small zip it may not.
    std::ifstream seed(MIRVA_SOURCE_DIR "/fuzz/corpus/jpeg/progressive.jpg", std::ios::binary);
    std::vector<std::uint8_t> jpeg{std::istreambuf_iterator<char>(seed), {}};
    // The size check guards the fixed offset patched below; a different seed file would put other
    // bytes there.
    ASSERT_EQ(jpeg.size(), 703u);
    // In a JPEG SOF segment the marker (2 bytes), length (2) and precision (1) come before height
    // and width, hence the +5: 0x1000 = 4096 rows and 0x2000 = 8192 columns.
    const std::vector<std::uint8_t> size{0x10, 0x00, 0x20, 0x00};  // SOF2 at 158: height, width.
    std::copy(size.begin(), size.end(), jpeg.begin() + 158 + 5);
    // Zero padding brings the member to 2,000,000 bytes, a size the plain file may have but the
    // zip member is refused for.
    jpeg.resize(2'000'000, 0);
    put("photo.zip", python_zip({{"photo.jpg", jpeg}}, true));
    const std::vector<std::pair<std::string, std::string>> refusals{
        {"empty.zip", "El archivo empty.zip no contiene ninguna pantalla ni imagen"},
        {"cpc.zip", "El fichero cpc.zip no es de un Spectrum"},
        {"photo.zip", "La imagen no es 256x192 8bpp o menor"},
        {"none.zip", "El archivo none.zip no contiene ninguna pantalla ni imagen"},
        {"notes.txt.gz", "El archivo notes.txt.gz no contiene ninguna pantalla ni imagen"},
        {"short.zip", "Error leyendo del fichero short.zip"},
        {"missing.zip", "Error abriendo el fichero missing.zip"},
    };
    for (const auto& [source, message] : refusals) {
        expect_message(mirva({source, "out.scr"}), message);
        EXPECT_FALSE(exists("out.scr")) << source;
    }
}

TEST_F(Archive, TheViewerOpensOnlyOnceAMemberIsRead) {
    put("z80.zip", python_zip({{"game.z80", z80}}, true));
    put("none.zip", python_zip({{"readme.txt", TEXT}}, true));
    // A video driver that does not exist: opening the viewer fails at once.
    const std::vector<std::string> no_display{"SDL_VIDEODRIVER=none-such"};
    // z80.zip reaches the viewer, which then fails to start. none.zip fails with its archive
    // message instead, so the member is read before any display is opened.
    expect_message(mirva_with({"z80.zip"}, no_display), "No se puede iniciar el modo grafico");
    expect_message(mirva_with({"none.zip"}, no_display),
                   "El archivo none.zip no contiene ninguna pantalla ni imagen");
}

TEST_F(Archive, OpensNoLibraryItsMemberDoesNotOpen) {
    put("game.z80", z80);
    put("z80.zip", python_zip({{"game.z80", z80}}, true));
    put("game.z80.gz", python_gzip(z80));
    // The dynamic loader lists every library it starts on standard error.
    const std::vector<std::string> listing{"LD_DEBUG=libs"};
    // Collects the paths the dynamic loader reports after "calling init: " on standard error.
    // Comparing the sets shows archive sources start no library beyond what the direct source
    // starts.
    auto started = [&](const std::vector<std::string>& arguments) {
        auto result = mirva_with(arguments, listing);
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        std::set<std::string> libraries;
        std::istringstream lines(result.standard_error);
        const std::string mark = "calling init: ";
        for (std::string line; std::getline(lines, line);) {
            if (auto at = line.find(mark); at != std::string::npos)
                libraries.insert(line.substr(at + mark.size()));
        }
        return libraries;
    };
    const auto direct = started({"game.z80", "game.gif"});
    // An empty listing would make the equalities below pass trivially.
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(started({"z80.zip", "zip.gif"}), direct);
    EXPECT_EQ(started({"game.z80.gz", "gz.gif"}), direct);
}

}  // namespace
}  // namespace mirva::testing
