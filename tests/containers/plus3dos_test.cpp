// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/plus3dos.h"

#include <gtest/gtest.h>

#include "support/disk_images.h"
#include "support/expect_failure.h"
#include "support/test_card.h"

namespace mirva::containers {
namespace {

using testing::amsdos_file;
using testing::Bytes;
using testing::operator+;
using testing::CpmFile;
using testing::DskLayout;
using testing::plus3dos_file;
using testing::screen_bytes;

// Each expected message names "in.dsk" because read passes that path.
const std::string READ_FAILURE = "Error leyendo del fichero in.dsk";
const std::string NO_SCREEN = "El disco no tiene ninguna pantalla";
const std::string NOT_SPECTRUM = "El fichero in.dsk no es de un Spectrum";

screen::ScreenImage read(const Bytes& image) {
    base::MemorySource source(image);
    return read_dsk_screen(source, "in.dsk");
}

Bytes screen_of(std::uint32_t seed) {
    return screen_bytes(testing::make_random_screen(seed));
}

// Every container and format a +3 disk comes in.
std::vector<DskLayout> plus3_layouts() {
    // Four layouts, which the trace in the first test tells apart as extended or standard and with
    // or without a format record.
    return {{false, false, true}, {true, false, true}, {false, false, false}, {true, false, false}};
}

struct ScreenCase {
    const char* what;
    std::vector<CpmFile> files;
    // A seed for make_random_screen, so the result can be compared with a freshly made screen.
    int screen;  // The seed of the screen expected, or -1 for none.
};

TEST(ReadDskScreen, TakesTheFirstScreenOfTheDirectory) {
    // The cases show that a headered CODE file of 6912 bytes at 16384 is taken even after other
    // files. Such a file also wins over an earlier SCREEN$ at 32768, which is taken only when
    // alone. A headerless 6912-byte file counts with the type SCR but not as BIN. Lengths of 6911,
    // 6913, 6144 or a screen plus 20000 bytes never count.
    const std::vector<ScreenCase> cases{
        {"a CODE screen after other files",
         {{"DISK", "", plus3dos_file(0, 10, Bytes(20000, 1))},
          {"LOADER", "BIN", plus3dos_file(3, 16384, Bytes(6911, 2))},
          {"PIC", "", plus3dos_file(3, 32768, screen_of(9))},
          {"TITLE", "", plus3dos_file(3, 16384, screen_of(1))},
          {"OTHER", "", plus3dos_file(3, 16384, screen_of(2))}},
         1},
        {"a CODE screen before a named one",
         {{"SCREEN$", "", plus3dos_file(3, 32768, screen_of(3))},
          {"ART", "", plus3dos_file(3, 16384, screen_of(4))}},
         4},
        {"a named screen with a header",
         {{"SCREEN$", "", plus3dos_file(3, 32768, screen_of(5))}},
         5},
        {"a named screen without a header, in a user area",
         {{"PIC", "BIN", screen_of(8)}, {"PIC", "SCR", screen_of(6), 3}},
         6},
        {"a CODE file longer than a screen",
         {{"BIG", "", plus3dos_file(3, 16384, screen_of(7) + Bytes(20000, 9))}},
         -1},
        {"no screen",
         {{"PIC", "SCR", plus3dos_file(3, 16384, screen_of(1) + Bytes{0})},
          {"SCREEN", "", Bytes(6912, 0)},
          {"HEADER", "", plus3dos_file(3, 16384, Bytes(6144, 1))}},
         -1},
        {"no file", {}, -1},
    };
    // Every case is checked in all four layouts, so the screen choice cannot depend on the
    // container.
    for (const DskLayout& layout : plus3_layouts()) {
        for (const ScreenCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (layout.extended ? ", extended" : ", standard") +
                         (layout.format_record ? "" : ", no format record"));
            const Bytes image = testing::dsk_image(c.files, layout);
            if (c.screen < 0)
                EXPECT_FAILURE(read(image), NO_SCREEN);
            else
                EXPECT_EQ(read(image),
                          testing::make_random_screen(static_cast<std::uint32_t>(c.screen)));
        }
    }
}

// With its 128-byte header LONG is 2 * 16384 + 40 * 128 bytes, so three entries. The catalogue
// length drops the header, giving 37760.
TEST(ReadDskCatalogue, JoinsTheEntriesOfALongFile) {
    // Three entries of 16 KiB, the last one holding 40 records; the header is in the first.
    const Bytes image =
        testing::dsk_image({{"LONG", "", plus3dos_file(0, 0, Bytes(2 * 16384 + 40 * 128 - 128, 1))},
                            {"RAW", "", Bytes(16384 + 1, 2)}});
    base::MemorySource source(image);
    auto catalogue = read_dsk_catalogue(source, "in.dsk");
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[0].length, 2 * 16384 + 40 * 128 - 128u);
    // RAW's 16385 bytes are headerless, so its length rounds up to whole 128-byte records: 16384 +
    // 128.
    EXPECT_EQ(catalogue[1].length, 16384 + 128u);
}

TEST(ReadDskScreen, TellsACpcDiskFromASpectrumDisk) {
    // A CPC screen loaded at 0xC000, 16384 bytes long, carried by an AMSDOS header.
    const Bytes cpc_screen = amsdos_file("SCREEN", "BIN", 0xC000, Bytes(16384, 0x55));
    struct Case {
        const char* what;
        std::vector<CpmFile> files;
        DskLayout layout;
        std::string message;
    };
    // AMSDOS files, or an empty disk in the CPC's format, make the disk a CPC one. One PLUS3DOS
    // file among them makes it a Spectrum disk with no screen, and so do plain text or zeros on a
    // +3-format disk.
    const std::vector<Case> cases{
        {"AMSDOS files in the CPC's data format",
         {{"SCREEN", "BIN", cpc_screen}},
         {false, true},
         NOT_SPECTRUM},
        {"AMSDOS files in the +3's format",
         {{"SCREEN", "BIN", cpc_screen}},
         {true, false},
         NOT_SPECTRUM},
        {"an empty disk in the CPC's data format", {}, {false, true}, NOT_SPECTRUM},
        {"AMSDOS and PLUS3DOS files",
         {{"SCREEN", "BIN", cpc_screen}, {"CODE", "", plus3dos_file(3, 32768, Bytes(100, 1))}},
         {false, true},
         NO_SCREEN},
        {"text files in the +3's format", {{"README", "TXT", Bytes(3000, 'a')}}, {}, NO_SCREEN},
        {"a first record of zeros", {{"ZEROS", "", Bytes(300, 0)}}, {}, NO_SCREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FAILURE(read(testing::dsk_image(c.files, c.layout)), c.message);
    }
    // A Spectrum screen on a disk in the CPC's format is a screen all the same.
    EXPECT_EQ(read(testing::dsk_image({{"SCREEN$", "", plus3dos_file(3, 16384, screen_of(4))}},
                                      {false, true})),
              testing::make_random_screen(4));
}

TEST(ReadDskScreen, RefusesDamagedImages) {
    const Bytes image =
        testing::dsk_image({{"TITLE", "", plus3dos_file(3, 16384, screen_of(1))}}, {true});
    // A 256-byte disk information block, a 256-byte track information block and nine 512-byte
    // sectors put the second track's information block here.
    const std::size_t track_1 = 256 + 256 + 9 * 512;
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Offsets 0x30 and 0x35 fall in the disk information block, and track_1 + 0x18 starts the
    // first sector's 8-byte entry in the second track's list. The last case writes 200 at byte 16
    // of the first sector after that track block, where that case sets a block number past the
    // disk.
    for (Case c : {Case{"no signature", 0, 'X'}, Case{"a track not formatted", 0x35, 0},
                   Case{"no track signature", track_1, 't'},
                   Case{"a sector missing", track_1 + 0x18 + 2, 0x20},
                   Case{"a sector stored short", track_1 + 0x18 + 7, 0x01},
                   Case{"a track of no cylinder", 0x30, 1},
                   Case{"a block past the disk", 256 + 256 + 9 * 512 + 256 + 16, 200}}) {
        Bytes damaged = image;
        damaged[c.at] = c.value;
        SCOPED_TRACE(c.what);
        EXPECT_FAILURE(read(damaged), READ_FAILURE);
    }
    // Cuts inside the disk information block, inside the second track's block and at one byte
    // short must each fail as a read error.
    for (std::size_t length : {std::size_t{0}, std::size_t{255}, track_1 + 255, image.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_FAILURE(
            read(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length))),
            READ_FAILURE);
    }
}

TEST(ReadDskCatalogue, ListsFilesWithTheirHeaders) {
    const Bytes image =
        testing::dsk_image({{"GAME", "", plus3dos_file(0, 10, Bytes(500, 1))},
                            {"CODE", "BIN", plus3dos_file(3, 32768, Bytes(1234, 2))},
                            {"NOTES", "TXT", Bytes(300, 'a'), 2}});
    base::MemorySource source(image);
    auto catalogue = read_dsk_catalogue(source, "in.dsk");
    ASSERT_EQ(catalogue.size(), 3u);
    EXPECT_EQ(catalogue[0].name, "GAME");
    EXPECT_EQ(catalogue[0].type, "");
    // GAME's header has type 0, so it is not listed as code; CODE's type 3 is.
    EXPECT_FALSE(catalogue[0].code);
    EXPECT_EQ(catalogue[0].length, 500u);
    EXPECT_EQ(catalogue[1].type, "BIN");
    EXPECT_TRUE(catalogue[1].code);
    EXPECT_EQ(catalogue[1].start, 32768);
    EXPECT_EQ(catalogue[1].length, 1234u);
    EXPECT_EQ(catalogue[2].name, "NOTES");
    EXPECT_EQ(catalogue[2].length, 384u);  // Three records.
}

}  // namespace
}  // namespace mirva::containers
