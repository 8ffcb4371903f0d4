// SPDX-License-Identifier: GPL-3.0-or-later
// TR-DOS and +3 disks end to end: images made by the tests' own writer, by libdsk's dskform and
// cpmtools' cpmcp (+3, PCW and CPC formats, standard and extended containers) and by Fuse's
// scl2trd; zipped and gzipped disks; huge sparse images answered at once.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "support/archive_files.h"
#include "support/disk_images.h"
#include "support/e2e.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

// Paths of external tools; the tests that use them assert the tools are present.
const std::string DSKFORM = "/usr/bin/dskform";
const std::string CPMCP = "/usr/bin/cpmcp";
const std::string SCL2TRD = "/usr/bin/scl2trd";

class Disk : public MirvaTest {
protected:
    // The screen bytes every successful conversion below is expected to write.
    const Bytes card_file = screen_bytes(card);
    // Three TR-DOS files; only the third, loaded at 16384 and holding the card, carries the
    // screen.
    const std::vector<TrdosFile> trdos_files{{"boot", 'B', 30, Bytes(30, 0x0D)},
                                             {"code", 'C', 32768, Bytes(5000, 0xC9)},
                                             {"title", 'C', 16384, card_file}};
    // Two +3DOS files: a short one with header type 0, and the card under type 3 at address 16384.
    const std::vector<CpmFile> plus3_files{{"DISK", "", plus3dos_file(0, 10, Bytes(80, 0x0D))},
                                           {"TITLE", "", plus3dos_file(3, 16384, card_file)}};

    void expect_card(const std::vector<std::string>& arguments) {
        SCOPED_TRACE(arguments.front());
        expect_success(mirva(arguments));
        EXPECT_EQ(get(arguments.back()), card_file);
    }

    // Makes an empty disk of the libdsk format and type, then copies the files onto it with the
    // cpmtools format.
    void make_with_tools(const std::string& name, const std::string& format,
                         const std::string& type, const std::string& cpm_format,
                         const std::vector<std::pair<std::string, Bytes>>& files) {
        // An ASSERT here returns only from this helper. The calling test goes on and fails later,
        // when the disk or its files are missing.
        auto made = run_program(DSKFORM, {"-type", type, "-format", format, name}, dir.path());
        ASSERT_EQ(made.exit_status, 0) << made.standard_error;
        for (const auto& [file_name, bytes] : files) {
            // Each file is staged as file.bin and copied under user area 0 with its own name.
            put("file.bin", bytes);
            auto copied = run_program(
                CPMCP, {"-f", cpm_format, "-T", type, name, "file.bin", "0:" + file_name},
                dir.path());
            ASSERT_EQ(copied.exit_status, 0) << copied.standard_error;
        }
    }
};

TEST_F(Disk, EveryKindGivesItsScreenAlsoZippedOrGzipped) {
    put("game.trd", trd_image(trdos_files));
    put("game.scl", scl_image(trdos_files));
    put("game.dsk", dsk_image(plus3_files));
    put("extended.DSK", dsk_image(plus3_files, {true}));
    put("disks.zip",
        python_zip({{"readme.txt", Bytes{'h', 'i'}}, {"GAME.TRD", trd_image(trdos_files)}}, true));
    put("game.scl.gz", python_gzip(scl_image(trdos_files)));
    put("game.dsk.gz", python_gzip(dsk_image(plus3_files, {true})));
    for (const std::string source : {"game.trd", "game.scl", "game.dsk", "extended.DSK",
                                     "disks.zip", "game.scl.gz", "game.dsk.gz"})
        expect_card({source, source + ".scr"});
}

TEST_F(Disk, RefusalsNameTheDisk) {
    // A 2000-byte AMSDOS file loaded at 0x4000; disks holding it are refused as not from a
    // Spectrum.
    const Bytes cpc_file = amsdos_file("GAME", "BIN", 0x4000, Bytes(2000, 3));
    put("empty.trd", trd_image({{"boot", 'B', 30, Bytes(30, 0x0D)}}));
    put("empty.scl", scl_image({}));
    put("plus3.dsk", dsk_image({{"DISK", "", plus3dos_file(0, 10, Bytes(80, 0x0D))}}));
    put("cpc.dsk", dsk_image({{"GAME", "BIN", cpc_file}}, {false, true}));
    put("cpc.dsk.gz", python_gzip(dsk_image({{"GAME", "BIN", cpc_file}}, {true, true})));
    // 100 bytes is too short for a disk header, so the expected refusal is a read error.
    put("short.dsk", Bytes(100, 'M'));
    const std::string no_screen = "El disco no tiene ninguna pantalla";
    const std::vector<std::pair<std::string, std::string>> refusals{
        {"empty.trd", no_screen},
        {"empty.scl", no_screen},
        {"plus3.dsk", no_screen},
        {"cpc.dsk", "El fichero cpc.dsk no es de un Spectrum"},
        {"cpc.dsk.gz", "El fichero cpc.dsk.gz no es de un Spectrum"},
        {"short.dsk", "Error leyendo del fichero short.dsk"},
    };
    for (const auto& [source, message] : refusals) {
        SCOPED_TRACE(source);
        expect_message(mirva({source, "out.gif"}), message);
        EXPECT_FALSE(exists("out.gif"));
    }
    // A disk cannot be converted to another disk, even with no screen on it.
    expect_message(mirva({"plus3.dsk", "copy.dsk"}),
                   "No se puede convertir una imagen a otra del mismo tipo");
}

TEST_F(Disk, DisksMadeByLibdskAndCpmtools) {
    for (const std::string& tool : {DSKFORM, CPMCP})
        ASSERT_TRUE(fs::exists(tool)) << tool << " is missing";
    const Bytes code_screen = plus3dos_file(3, 16384, card_file);
    const Bytes loader = plus3dos_file(0, 10, Bytes(80, 0x0D));
    // +3 disks (libdsk's pcw180 is the +3's format), standard and extended; a CPC data disk
    // holding a +3 file.
    make_with_tools("plus3.dsk", "pcw180", "dsk", "pcw",
                    {{"disk", loader}, {"title", code_screen}});
    make_with_tools("plus3e.dsk", "pcw180", "edsk", "pcw", {{"title", code_screen}});
    // The CPC data disk holds the bare screen file with no +3DOS header and must still give the
    // card.
    make_with_tools("data.dsk", "cpcdata", "dsk", "cpcdata", {{"title.scr", card_file}});
    make_with_tools("system.dsk", "cpcsys", "edsk", "cpcsys", {{"title", code_screen}});
    for (const std::string source : {"plus3.dsk", "plus3e.dsk", "data.dsk", "system.dsk"})
        expect_card({source, source + ".scr"});

    // CPC disks with AMSDOS files; a PCW disk of plain CP/M files has no screen.
    make_with_tools("cpc.dsk", "cpcdata", "dsk", "cpcdata",
                    {{"game.bin", amsdos_file("GAME", "BIN", 0x4000, Bytes(9000, 7))}});
    make_with_tools("cpcsys.dsk", "cpcsys", "edsk", "cpcsys",
                    {{"screen.bin", amsdos_file("SCREEN", "BIN", 0xC000, Bytes(16384, 0))}});
    // Plain text on a PCW disk: a disk with no screen, not a non-Spectrum one.
    make_with_tools("pcw.dsk", "pcw180", "dsk", "pcw", {{"notes.txt", Bytes(5000, 'a')}});
    expect_message(mirva({"cpc.dsk", "out.scr"}), "El fichero cpc.dsk no es de un Spectrum");
    expect_message(mirva({"cpcsys.dsk", "out.scr"}), "El fichero cpcsys.dsk no es de un Spectrum");
    expect_message(mirva({"pcw.dsk", "out.scr"}), "El disco no tiene ninguna pantalla");
}

TEST_F(Disk, SclArchivesGiveWhatFusesScl2trdMakesOfThem) {
    ASSERT_TRUE(fs::exists(SCL2TRD)) << SCL2TRD << " is missing";
    std::vector<TrdosFile> files = trdos_files;
    // A '$' file named pic, holding a random screen, goes first in the list. The "named" archive
    // holds it alone; the "code" archive keeps the three original files.
    files.insert(files.begin(), {"pic", '$', 0, screen_bytes(make_random_screen(3))});
    for (const auto& [name, archive] : {std::pair{std::string("code"), scl_image(trdos_files)},
                                        {std::string("named"), scl_image({files[0]}, false)}}) {
        put(name + ".scl", archive);
        auto converted = run_program(SCL2TRD, {name + ".scl", name + ".trd"}, dir.path());
        ASSERT_EQ(converted.exit_status, 0) << converted.standard_error;
        expect_success(mirva({name + ".scl", name + "_scl.scr"}));
        expect_success(mirva({name + ".trd", name + "_trd.scr"}));
        // Whatever mirva picks from the SCL must match what it picks from scl2trd's TRD of the
        // same archive.
        EXPECT_EQ(get(name + "_scl.scr"), get(name + "_trd.scr")) << name;
    }
    EXPECT_EQ(get("code_trd.scr"), card_file);
}

// Sparse files of gigabytes, answered after reading what their catalogues point at.
TEST_F(Disk, HugeImagesAreAnsweredAtOnce) {
    // Each image is resized to 5 GB with resize_file, which makes the added space zeros; the run
    // must read only what its catalogue points at.
    constexpr std::uint64_t FIVE_GB = 5'000'000'000;
    Bytes trd = trd_image({{"title", 'C', 16384, card_file}});
    // Offset 15 is the first track of the only catalogue entry. At 16 sectors of 256 bytes per
    // track, track 255 starts at 255 * 16 * 256 = 1,044,480 bytes.
    trd[15] = 255;  // The screen on track 255, 1 MB in.
    put("huge.trd", trd);
    fs::resize_file(dir / "huge.trd", FIVE_GB);
    // A DSK header starting "MV - CPC" that claims 255 tracks on 2 sides, with track size 0xFFFF;
    // this image is expected to end in a read error.
    Bytes dsk(256, 0);
    const std::string_view signature = "MV - CPC";
    std::copy(signature.begin(), signature.end(), dsk.begin());
    dsk[0x30] = 255;
    dsk[0x31] = 2;
    dsk[0x32] = 0xFF;
    dsk[0x33] = 0xFF;
    put("huge.dsk", dsk);
    fs::resize_file(dir / "huge.dsk", FIVE_GB);
    put("huge.scl", scl_image(trdos_files, false));
    fs::resize_file(dir / "huge.scl", FIVE_GB);
    for (const auto& [source, message] :
         {std::pair{std::string("huge.trd"), std::string()},
          {std::string("huge.dsk"), std::string("Error leyendo del fichero huge.dsk")},
          {std::string("huge.scl"), std::string()}}) {
        SCOPED_TRACE(source);
        auto started = std::chrono::steady_clock::now();
        // The 10-second timeout only stops a hung run; the check below needs each run to finish in
        // under 2 seconds.
        auto result = run_mirva(dir, {source, source + ".scr"}, {.timeout_seconds = 10});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (message.empty())
            expect_success(result);
        else
            expect_message(result, message);
        EXPECT_LT(seconds, 2.0);
    }
    // Track 255 lies in the zeroed part of the file, so the screen read there is 6912 zero bytes.
    EXPECT_EQ(get("huge.trd.scr"), Bytes(6912, 0));  // Zeros where the catalogue points.
    EXPECT_EQ(get("huge.scl.scr"), card_file);
}

}  // namespace
}  // namespace mirva::testing
