// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace mirva::base {
namespace {

// Only the 26 ASCII letters change case: digits, punctuation, the bytes next to the letters'
// ranges ('@', '[', '`', '{') and every byte from 0x80 up are kept.
TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    const std::string mixed = "az AZ 09 @[`{ .~ \x80\xE9\xFF";
    EXPECT_EQ(ascii_upper(mixed), "AZ AZ 09 @[`{ .~ \x80\xE9\xFF");
    EXPECT_EQ(ascii_lower(mixed), "az az 09 @[`{ .~ \x80\xE9\xFF");
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    for (const Case& c :
         {Case{"Screen$", "SCREEN$", true}, Case{"scr", "SCR", true}, Case{"scr", "SC", false},
          Case{"@", "`", false}, Case{"\xE9", "\xC9", false}, Case{"", "", true}}) {
        EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " " << c.b;
    }
}

}  // namespace
}  // namespace mirva::base
