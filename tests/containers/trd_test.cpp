// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/trd.h"

#include <gtest/gtest.h>

#include "containers/scl.h"
#include "support/disk_images.h"
#include "support/expect_failure.h"
#include "support/test_card.h"

namespace mirva::containers {
namespace {

using testing::Bytes;
using testing::operator+;
using testing::screen_bytes;
using testing::TrdosFile;

// Used where sectors or bytes are not there; NO_SCREEN is used where the catalogue is whole but
// holds no screen.
const std::string READ_FAILURE = "Error leyendo del fichero in.trd";
const std::string NO_SCREEN = "El disco no tiene ninguna pantalla";

screen::ScreenImage read_trd(const Bytes& image) {
    base::MemorySource source(image);
    return read_trd_screen(source, "in.trd");
}

screen::ScreenImage read_scl(const Bytes& archive) {
    base::MemorySource source(archive);
    return read_scl_screen(source, "in.trd");
}

// The same catalogues as a .trd image and as a .scl archive give the same screen or message.
struct ScreenCase {
    const char* what;
    std::vector<TrdosFile> files;
    int screen;  // The seed of the screen expected, or -1 for none.
};

std::vector<ScreenCase> screen_cases() {
    // Turns a seeded random screen into the 6912 file bytes that an entry holds.
    auto screen = [](std::uint32_t seed) {
        return screen_bytes(testing::make_random_screen(seed));
    };
    // A CODE file at 16384 that states 6912 bytes wins, however far along it is and even ahead of
    // a name, and the first such file is taken. A stated length of 6911 or a start of 24576 rules
    // a file out. Failing that, a type C file named SCREEN$ in either case, or a file of type $,
    // is taken. A B file at 16384, and a SCREEN$ stating 6144 bytes, are not. A name starting with
    // byte 0x01 is a deleted entry and is passed over.
    return {
        {"a CODE screen after other files",
         {{"boot", 'B', 100, Bytes(300, 1)},
          {"loader", 'C', 16384, screen(9), 6911},
          {"pic", 'C', 24576, screen(8)},
          {"title", 'C', 16384, screen(1)},
          {"second", 'C', 16384, screen(2)}},
         1},
        {"a CODE screen before a named one",
         {{"SCREEN$", 'C', 32768, screen(3)}, {"art", 'C', 16384, screen(4)}},
         4},
        {"named screens when no CODE screen",
         {{"data", 'D', 0, screen(5)}, {"screen$", 'C', 40000, screen(6)}},
         6},
        {"the type $", {{"pic", '$', 0, screen(7)}}, 7},
        {"a deleted screen passed over",
         {{"\x01"
           "itle",
           'C', 16384, screen(1)},
          {"title", 'C', 16384, screen(2)}},
         2},
        {"no screen",
         {{"SCREEN$", 'C', 16384, screen(1), 6144},
          {"code", 'C', 32768, screen(2)},
          {"pic", 'B', 16384, screen(3)}},
         -1},
        {"no file", {}, -1},
    };
}

TEST(ReadTrdScreen, TakesTheFirstScreenOfTheCatalogue) {
    for (const ScreenCase& c : screen_cases()) {
        for (bool archive : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (archive ? " in a .scl" : " in a .trd"));
            // Both builders take the same file list, so one expectation checks the .trd and .scl
            // readers alike.
            const Bytes file = archive ? testing::scl_image(c.files) : testing::trd_image(c.files);
            if (c.screen < 0) {
                EXPECT_FAILURE(archive ? read_scl(file) : read_trd(file), NO_SCREEN);
            } else {
                EXPECT_EQ(archive ? read_scl(file) : read_trd(file),
                          testing::make_random_screen(static_cast<std::uint32_t>(c.screen)));
            }
        }
    }
}

TEST(ReadTrdScreen, FindsSectorsOnAnyTrackAndStopsAtTheCatalogueEnd) {
    const auto card = testing::make_test_card();
    // Twenty 4000-byte fillers need 16 sectors each, 320 sectors or 20 tracks of 16, so the card
    // starts far past the first track.
    std::vector<TrdosFile> files(20, {"filler", 'C', 0, Bytes(4000, 7)});
    files.push_back({"card", 'C', 16384, screen_bytes(card)});
    EXPECT_EQ(read_trd(testing::trd_image(files, 160)), card);  // Past track 1, on side 2 too.

    // An entry after the end of the catalogue is not a file, whatever it holds.
    Bytes image =
        testing::trd_image({{"a", 'B', 0, Bytes(10, 0)}, {"card", 'C', 16384, screen_bytes(card)}});
    // Byte 16 is the first name byte of the second entry; a 0 there ends the catalogue, hiding the
    // card behind it.
    image[16] = 0;
    EXPECT_FAILURE(read_trd(image), NO_SCREEN);
}

TEST(ReadTrdScreen, RefusesScreensWhoseSectorsAreNotThere) {
    const auto card = testing::make_test_card();
    const Bytes image = testing::trd_image({{"card", 'C', 16384, screen_bytes(card)}});
    struct Case {
        const char* what;
        std::size_t at;  // A byte of the screen's entry changed.
        std::uint8_t value;
        std::size_t length;  // The image cut to this length.
    };
    // The first file starts at 4096, a track of 16 sectors of 256 bytes after the start, and the
    // catalogue is 2048 bytes. Writing 'c' at byte 0 leaves the name as it was, so the first two
    // cases only cut the image. Entry bytes 13, 14 and 15 are changed as sector count, first
    // sector and first track. 26 sectors hold 6656 bytes, one sector short of a screen, and 16
    // lies past the last sector, 15.
    for (Case c : {Case{"cut one byte short", 0, 'c', 4096 + 6911},
                   Case{"shorter than the catalogue", 0, 'c', 2047},
                   Case{"on a track past the end", 15, 200, image.size()},
                   Case{"on sector 16", 14, 16, image.size()},
                   Case{"in 26 sectors", 13, 26, image.size()}}) {
        Bytes damaged(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.length));
        damaged[c.at] = c.value;
        SCOPED_TRACE(c.what);
        EXPECT_FAILURE(read_trd(damaged), READ_FAILURE);
    }
    // Cut exactly at the screen's end, the image still reads, so nothing after the file's last
    // sector is needed.
    EXPECT_EQ(read_trd(Bytes(image.begin(), image.begin() + 4096 + 6912)), card);
}

TEST(ReadSclScreen, ChecksTheSumWhereThereIsOne) {
    const auto card = testing::make_test_card();
    const std::vector<TrdosFile> files{{"boot", 'B', 10, Bytes(10, 3)},
                                       {"card", 'C', 16384, screen_bytes(card)}};
    const Bytes archive = testing::scl_image(files);
    EXPECT_EQ(read_scl(archive), card);
    // Built without the sum, the archive still reads the same.
    EXPECT_EQ(read_scl(testing::scl_image(files, false)), card);
    Bytes wrong = archive;
    // Flipping the last byte spoils the sum without touching any file.
    wrong.back() ^= 1;
    EXPECT_FAILURE(read_scl(wrong), READ_FAILURE);
    Bytes flipped = archive;
    // The offset counts 8 signature bytes and a count byte, two 14-byte headers, then the boot
    // file padded to one 256-byte sector.
    flipped[9 + 28 + 256 + 100] ^= 0x80;  // A byte of the screen.
    EXPECT_FAILURE(read_scl(flipped), READ_FAILURE);
    // Cut within the sum, or with other bytes after it: no sum is looked for.
    EXPECT_EQ(read_scl(Bytes(archive.begin(), archive.end() - 1)), card);
    EXPECT_EQ(read_scl(wrong + Bytes{0}), card);

    // Cut inside the signature and count, one byte short of the headers, and one byte short of the
    // screen.
    for (const Bytes& damaged : {Bytes(archive.begin(), archive.begin() + 8),
                                 Bytes(archive.begin(), archive.begin() + 9 + 27),
                                 Bytes(archive.begin(), archive.begin() + 9 + 28 + 256 + 6911)}) {
        SCOPED_TRACE(damaged.size());
        EXPECT_FAILURE(read_scl(damaged), READ_FAILURE);
    }
    Bytes unsigned_archive = archive;
    // A change to the signature's first byte refuses the archive.
    unsigned_archive[0] = 's';
    EXPECT_FAILURE(read_scl(unsigned_archive), READ_FAILURE);
}

TEST(ReadTrdCatalogue, ListsEveryFileButTheDeleted) {
    const std::vector<TrdosFile> files{{"boot", 'B', 120, Bytes(300, 1), 100},
                                       {"\x01"
                                        "one",
                                        'C', 0, Bytes(10, 0)},
                                       {"game code", 'C', 24576, Bytes(1000, 2)},
                                       {"SCREEN$", '$', 0, Bytes(6912, 3)}};
    const auto trd_bytes = testing::trd_image(files);
    base::MemorySource trd(trd_bytes);
    const auto scl_bytes = testing::scl_image(files);
    base::MemorySource scl(scl_bytes);
    for (const auto& catalogue :
         {read_trd_catalogue(trd, "in.trd"), read_scl_catalogue(scl, "in.trd")}) {
        // Four entries give three, because the deleted entry is dropped. The boot entry's stated
        // length of 100 wins over its 300 data bytes, and its type B is not code.
        ASSERT_EQ(catalogue.size(), 3u);
        EXPECT_EQ(catalogue[0].name, "boot");
        EXPECT_EQ(catalogue[0].type, "B");
        EXPECT_EQ(catalogue[0].start, 120);
        EXPECT_EQ(catalogue[0].length, 100u);
        EXPECT_FALSE(catalogue[0].code);
        EXPECT_EQ(catalogue[1].name, "game cod");  // Names are 8 bytes long.
        EXPECT_TRUE(catalogue[1].code);
        EXPECT_EQ(catalogue[1].start, 24576);
        EXPECT_EQ(catalogue[2].type, "$");
        EXPECT_EQ(catalogue[2].length, 6912u);
    }
}

}  // namespace
}  // namespace mirva::containers
