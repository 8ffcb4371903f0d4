// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include "support/expect_failure.h"

namespace mirva::cli {
namespace {

// Takes the vector by value so that a braced list of literals can be passed straight to
// parse_arguments.
Request parse(std::vector<std::string> arguments) {
    return parse_arguments(arguments);
}

TEST(ParseArguments, TakesOptionsAnywhereOnceEachAndFilesInOrder) {
    // Options may come before, between or after the two names. The first name is the source and
    // the second the destination, and each kind is judged from the extension in any case. "-B"
    // sets bw like "-b".
    Request request = parse({"-B", "a.sna", "-i", "b.GIF"});
    EXPECT_TRUE(request.options.bw);
    EXPECT_TRUE(request.options.inverse);
    EXPECT_EQ(request.source, "a.sna");
    EXPECT_EQ(request.source_kind, KIND_SNA);
    EXPECT_EQ(request.destination, "b.GIF");
    EXPECT_EQ(request.destination_kind, KIND_GIF);
    EXPECT_EQ(request.action, Action::job);

    // Only exact option spellings count. "-b.scr" is a file with the scr extension, not -b
    // followed by text, so bw stays false.
    request = parse({"-b.scr"});  // A file whose name starts like an option.
    EXPECT_EQ(request.source_kind, KIND_SCR);
    EXPECT_FALSE(request.options.bw);
    // Arguments are taken left to right. --help ahead of "nonsense" wins, while the refused list
    // shows that "nonsense" ahead of --help gives the banner.
    EXPECT_EQ(parse({"--help", "nonsense"}).action, Action::help);
    EXPECT_EQ(parse({"a.scr", "--version"}).action, Action::version);
}

TEST(ParseArguments, TakesResizeAndEveryDitherMode) {
    // With no options, resize is off and dither is none.
    EXPECT_FALSE(parse({"a.png"}).options.resize);
    EXPECT_EQ(parse({"a.png"}).options.dither, screen::Dither::none);
    EXPECT_TRUE(parse({"a.gif", "--resize", "b.scr"}).options.resize);
    const std::vector<std::pair<std::string, screen::Dither>> modes{
        {"none", screen::Dither::none},
        {"floyd", screen::Dither::floyd},
        {"atkinson", screen::Dither::atkinson},
        {"ordered", screen::Dither::ordered},
    };
    // Mode names are taken only in lowercase after "--dither=". "Floyd", a bare --dither and an
    // empty value are refused below.
    for (const auto& [name, mode] : modes)
        EXPECT_EQ(parse({"--dither=" + name, "a.jpg", "b.tap"}).options.dither, mode) << name;
    // The four-letter JPEG extension is recognised in any case, like every other.
    EXPECT_EQ(parse({"photo.JPEG"}).source_kind, KIND_JPEG);
    EXPECT_EQ(parse({"photo.Png"}).source_kind, KIND_PNG);
}

TEST(ParseArguments, GivesTheBannerForAnythingNotAllowed) {
    // Each list is refused with the usage banner. The cases are: no arguments; an option without a
    // file; three names; an unknown extension; a repeated option even in another case (-i then
    // -I); joined letters (-bi); unknown long options; and values that are missing, out of range,
    // padded, signed, with leading zeros, repeated, or given to a flag.
    const std::vector<std::vector<std::string>> refused{
        {},
        {"-b"},
        {"a.scr", "b.scr", "c.scr"},
        {"a.txt"},
        {"-b", "-b", "a.scr"},
        {"-i", "a.scr", "-I"},
        {"-x", "a.scr"},
        {"-bi", "a.scr"},
        {"--", "a.scr"},
        {"--b", "a.scr"},
        {"--unknown", "a.scr"},
        {"--help=yes"},
        {"--HELP"},
        {"a.scr", "--b.scr"},
        {"nonsense", "--help"},
        // Values out of range, missing, repeated, or given to an option without one.
        {"--scale=0", "a.scr"},
        {"--scale=9", "a.scr"},
        {"--scale=x", "a.scr"},
        {"--scale=", "a.scr"},
        {"--scale", "a.scr"},
        {"--scale=02", "a.scr"},
        {"--scale=2 ", "a.scr"},
        {"--scale=2", "--scale=3", "a.scr"},
        {"--scale=2", "--scale=2", "a.scr"},
        {"--border", "--border", "a.scr"},
        {"--flash=1", "a.scr"},
        {"--FLASH", "a.scr"},
        {"-scale=2", "a.scr"},
        {"--dither", "a.png"},
        {"--dither=", "a.png"},
        {"--dither=Floyd", "a.png"},
        {"--dither=none", "--dither=none", "a.png"},
        {"--resize=yes", "a.gif"},
        {"--thumbnail", "a.scr"},
        {"--thumbnail=0", "a.scr"},
        {"--thumbnail=4097", "a.scr"},
        {"--thumbnail=0128", "a.scr"},
        {"--thumbnail=12a", "a.scr"},
        {"--thumbnail=+128", "a.scr"},
    };
    for (const auto& arguments : refused) {
        try {
            (void)parse(arguments);
            // Reached only when parse returns, which no refused list may do.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(arguments);
        } catch (const base::Failure& failure) {
            // Only the start of the banner is compared, so the version that follows it does not
            // matter.
            EXPECT_TRUE(failure.message().starts_with("Visor de pantallas de Spectrum MIRVA v"))
                << failure.message();
        }
    }
    // Length is judged per argument, and 255 bytes gets its own message instead of the banner.
    // Here the second name is the long one.
    EXPECT_FAILURE(parse({"a.scr", std::string(255, 'b')}), "Parametros demasiado largos");
    // "--" plus 253 letters makes 255 bytes, so an option is held to the same limit as a name.
    EXPECT_FAILURE(parse({"--" + std::string(253, 'x')}), "Parametros demasiado largos");
}

TEST(ParseArguments, TakesScaleBorderAndFlashWithTheirValues) {
    // Scale is taken from 1 to 8 as plain decimal, and each value reaches options.scale unchanged.
    // Without --border or --flash both stay false.
    for (int scale = 1; scale <= 8; ++scale) {
        Request request = parse({"a.scr", "--scale=" + std::to_string(scale), "b.png"});
        EXPECT_EQ(request.options.scale, scale);
        EXPECT_FALSE(request.options.border);
        EXPECT_FALSE(request.options.flash);
        EXPECT_EQ(request.destination_kind, KIND_PNG);
    }
    // The thumbnail side runs from 1 to 4096. 0, 4097, a leading zero, a sign and trailing letters
    // are refused.
    for (int side : {1, 128, 4096})
        EXPECT_EQ(
            parse({"--thumbnail=" + std::to_string(side), "a.scr", "b.png"}).options.thumbnail,
            side);
    // Long and short options mix with the names in any order. Scale defaults to 1 when it is not
    // given.
    Request request = parse({"--flash", "a.scr", "--border", "b.gif", "-b"});
    EXPECT_EQ(request.options.scale, 1);
    EXPECT_TRUE(request.options.border);
    EXPECT_TRUE(request.options.flash);
    EXPECT_TRUE(request.options.bw);
    // The border adds 64 columns and 48 rows to the 256x192 screen before scaling. At scale 1 that
    // is 320x240. At scale 8 it is 2560x1920, and without the border 2048x1536. Default options
    // give the bare 256x192.
    EXPECT_EQ(screen::written_size(request.options), (screen::PictureSize{320, 240}));
    request.options.scale = 8;
    EXPECT_EQ(screen::written_size(request.options), (screen::PictureSize{2560, 1920}));
    request.options.border = false;
    EXPECT_EQ(screen::written_size(request.options), (screen::PictureSize{2048, 1536}));
    EXPECT_EQ(screen::written_size({}), (screen::PictureSize{256, 192}));
}

TEST(KindTable, HoldsEveryKindOnceInOrderWithItsAbilities) {
    auto table = kind_table();
    for (std::size_t index = 0; index < table.size(); ++index) {
        const KindRow& row = table[index];
        // Row i holds kind i+1, and kind_row hands back that very row by address, not a copy.
        EXPECT_EQ(static_cast<std::size_t>(row.kind), index + 1);
        EXPECT_EQ(&kind_row(row.kind), &row);
        // A row has at most one of the three readers. The picture family uses the picture or rgb
        // reader, any other family the screen reader.
        const int readers = (row.read_screen != nullptr) + (row.read_picture != nullptr) +
                            (row.read_rgb != nullptr);
        EXPECT_LE(readers, 1);
        // A picture kind is read as a picture, with a palette or without, any other as a screen.
        if (readers == 1) {
            EXPECT_EQ(row.read_screen == nullptr, row.family == FAMILY_PICTURE);
        }
        // An archive is read through its archive reader alone, and is never written.
        EXPECT_EQ(row.read_archive != nullptr, row.family == FAMILY_ARCHIVE);
        if (row.family == FAMILY_ARCHIVE) {
            EXPECT_TRUE(is_source_kind(row.kind));
            EXPECT_EQ(row.read_screen, nullptr);
            EXPECT_EQ(row.read_picture, nullptr);
            EXPECT_EQ(row.write, nullptr);
        }
        EXPECT_FALSE(row.description.empty());
        // Empty extension entries are skipped. Every other one must map back to this row's kind,
        // so no extension leads to two kinds.
        for (std::string_view extension : row.extensions) {
            if (!extension.empty()) {
                EXPECT_EQ(kind_of_extension(extension), row.kind) << extension;
            }
        }
    }
    // TAP belongs to the screen family, while SLT and SZX are snapshots.
    EXPECT_EQ(family_of(KIND_TAP), FAMILY_SCREEN);
    EXPECT_EQ(family_of(KIND_SLT), FAMILY_SNAPSHOT);
    EXPECT_EQ(family_of(KIND_SZX), FAMILY_SNAPSHOT);
    EXPECT_EQ(family_of(KIND_PCX), FAMILY_PICTURE);
    // PNG is a picture that is read, written and animated; JPEG is only read.
    EXPECT_EQ(family_of(KIND_PNG), FAMILY_PICTURE);
    EXPECT_TRUE(is_source_kind(KIND_PNG));
    EXPECT_TRUE(is_source_kind(KIND_JPEG));
    EXPECT_EQ(kind_row(KIND_JPEG).write, nullptr);
    EXPECT_NE(kind_row(KIND_PNG).write, nullptr);
    EXPECT_TRUE(kind_row(KIND_PNG).animates);
    EXPECT_TRUE(kind_row(KIND_GIF).animates);
    EXPECT_FALSE(kind_row(KIND_PCX).animates);
    EXPECT_EQ(family_of(KIND_ZIP), FAMILY_ARCHIVE);
    EXPECT_EQ(family_of(KIND_GZ), FAMILY_ARCHIVE);
    // KIND_NONE has no family, as Family::none shows.
    EXPECT_EQ(family_of(KIND_NONE), Family::none);
}

TEST(ClassifyArgument, JudgesTheLastExtensionInAnyCase) {
    // The extension is matched in any case, whatever the case of the rest of the name.
    EXPECT_EQ(classify_argument("game.z80"), KIND_Z80);
    EXPECT_EQ(classify_argument("GAME.Z80"), KIND_Z80);
    EXPECT_EQ(classify_argument("Game.z80"), KIND_Z80);
    EXPECT_EQ(classify_argument("pic.Gif"), KIND_GIF);
    EXPECT_EQ(classify_argument("a.pcx"), KIND_PCX);
    EXPECT_EQ(classify_argument("a.scr"), KIND_SCR);
    EXPECT_EQ(classify_argument("a.tap"), KIND_TAP);
    EXPECT_EQ(classify_argument("a.sp"), KIND_SP);
    EXPECT_EQ(classify_argument("a.sna"), KIND_SNA);
    EXPECT_EQ(classify_argument("a.sit"), KIND_SIT);
    EXPECT_EQ(classify_argument("a.slt"), KIND_SLT);
    EXPECT_EQ(classify_argument("a.SZX"), KIND_SZX);
    // A name that is only an extension still counts.
    EXPECT_EQ(classify_argument(".scr"), KIND_SCR);
    EXPECT_EQ(classify_argument("games.ZIP"), KIND_ZIP);
    // Only the last extension decides, so a gzipped tape is a gz archive.
    EXPECT_EQ(classify_argument("game.tzx.gz"), KIND_GZ);
    EXPECT_EQ(classify_argument("../pics/a.pcx"), KIND_PCX);
    // A dot inside a folder name is not an extension; only the name after the last slash is looked
    // at.
    EXPECT_EQ(classify_argument("dir.old/screen.sna"), KIND_SNA);
    EXPECT_EQ(classify_argument("caf\xC3\xA9.scr"), KIND_SCR);
    // Each of these lacks an exact known extension at the end: no dot, a trailing dot, a suffix
    // after the extension, one letter too few or too many, or a folder's dot alone.
    for (const char* other : {"screen", ".", "pic.gif.bak", "pic.gi", "pic.gif~", "snap.spa",
                              "dir.old/screen", "a.scr.", "scr", "a.\xD3"})
        EXPECT_EQ(classify_argument(other), KIND_NONE) << other;
}

TEST(MemberKind, TakesSpectrumKindsAndPicturesButNoArchive) {
    // 300 letters plus ".Sna" make 304 bytes, beyond the 254 allowed for an argument.
    const std::string long_name = std::string(300, 'x') + ".Sna";
    // Folders inside a member's name are allowed. Archives, gz-wrapped kinds, names ending in a
    // slash and the empty name give KIND_NONE.
    const std::vector<std::pair<std::string, FileKind>> names{
        {"game.z80", KIND_Z80},
        {"GAMES/OLD.DIR/PIC.GIF", KIND_GIF},
        {"a.tap", KIND_TAP},
        {long_name, KIND_SNA},  // A member's name is not an argument: no length limit.
        {"readme.txt", KIND_NONE},
        {"inner.zip", KIND_NONE},  // An archive inside an archive is not read.
        {"game.scr.gz", KIND_NONE},
        {"dir.scr/", KIND_NONE},
        {"", KIND_NONE},
    };
    for (const auto& [name, kind] : names)
        EXPECT_EQ(member_kind(name), kind) << name;
}

TEST(ClassifyArgument, RefusesArgumentsLongerThan254Bytes) {
    // 250 letters plus ".gif" make 254 bytes, the longest accepted. One more byte is refused
    // before the extension is judged, as is 255 bytes with no extension at all.
    std::string longest = std::string(250, 'x') + ".gif";
    EXPECT_EQ(classify_argument(longest), KIND_GIF);
    EXPECT_FAILURE(classify_argument(longest + "f"), "Parametros demasiado largos");
    EXPECT_FAILURE(classify_argument(std::string(255, 'a')), "Parametros demasiado largos");
}

}  // namespace
}  // namespace mirva::cli
