// SPDX-License-Identifier: GPL-3.0-or-later
// Tapes whose programs load their screens by their own means (tests/data/loaders), loaded end to
// end on the simulated Spectrum: each gives the screen its program leaves on display, with --load
// and without it (no block of theirs is a screen block), and a tape that stops before its screen
// gives the tape's "no screen" message.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/e2e.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path LOADERS = fs::path(MIRVA_TEST_DATA) / "loaders";

// The tapes that tapes.txt lists: a tape's file name first on each line not starting with '#'.
std::vector<std::string> listed_tapes() {
    std::vector<std::string> tapes;
    std::ifstream index(LOADERS / "tapes.txt");
    for (std::string line; std::getline(index, line);) {
        if (!line.empty() && line[0] != '#')
            tapes.push_back(line.substr(0, line.find(' ')));
    }
    return tapes;
}

// "" when the screen written is the expected one, else how it differs.
std::string screen_difference(const std::vector<std::uint8_t>& written,
                              const std::vector<std::uint8_t>& expected) {
    if (written.size() != expected.size())
        return "a file of " + std::to_string(written.size()) + " bytes";
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t at = written.size(); at-- > 0;) {
        if (written[at] != expected[at]) {
            ++differing;
            first = at;
        }
    }
    if (differing == 0)
        return "";
    return std::to_string(differing) + " bytes differ, the first at " + std::to_string(first);
}

TEST(TapeLoadList, ListsEveryTape) {
    // Guards the table below: an empty or unreadable list would leave it without cases.
    EXPECT_EQ(listed_tapes().size(), 12u);
}

class TapeLoad : public MirvaTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TapeLoad, GivesTheScreenItsProgramShows) {
    const fs::path tape = LOADERS / GetParam();
    const auto expected = read_file(fs::path(tape).replace_extension(".scr"));
    ASSERT_EQ(expected.size(), 6912u);
    expect_success(mirva({"--load", tape.string(), "forced.scr"}));
    EXPECT_EQ(screen_difference(get("forced.scr"), expected), "") << "with --load";
    expect_success(mirva({tape.string(), "found.scr"}));
    EXPECT_EQ(screen_difference(get("found.scr"), expected), "") << "without --load";
}

INSTANTIATE_TEST_SUITE_P(Loaders, TapeLoad, ::testing::ValuesIn(listed_tapes()),
                         [](const ::testing::TestParamInfo<std::string>& tape) {
                             std::string name = tape.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

class TapeLoadRefusal : public MirvaTest {};

TEST_F(TapeLoadRefusal, TapeWithoutItsScreenBlockGivesNoScreen) {
    // turbo_screen.tzx without its last block, the turbo block (its ID, 18 bytes of timings and
    // length, 6912 bytes and their XOR): the loader waits for it in vain, the screen holds only
    // what BASIC and the ROM printed.
    auto tape = read_file(LOADERS / "turbo_screen.tzx");
    const std::size_t turbo_block = 1 + 18 + 6913;
    ASSERT_GT(tape.size(), turbo_block);
    ASSERT_EQ(tape[tape.size() - turbo_block], 0x11);
    tape.resize(tape.size() - turbo_block);
    put("cut.tzx", tape);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--load", "cut.tzx", "out.scr"}, {"cut.tzx", "out.scr"}}) {
        expect_message(mirva(arguments), std::string(base::MSG_TZX_WITHOUT_SCREEN));
        EXPECT_FALSE(exists("out.scr"));
    }
}

}  // namespace
}  // namespace mirva::testing
