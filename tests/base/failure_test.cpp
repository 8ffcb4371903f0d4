// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/failure.h"

#include <gtest/gtest.h>

#include "cli/usage.h"
#include "support/expect_failure.h"

namespace mirva::base {
namespace {

TEST(Fatal, PutsTheTextInPlaceOfTheMarker) {
    EXPECT_FAILURE(fatal(MSG_DESTINATION_EXISTS, "out.scr"), "Ya existe el fichero out.scr");
    EXPECT_FAILURE(fatal(MSG_TAP_WITHOUT_SCREEN, "a.tap"), "EL TAP no tiene ninguna pantalla");
    // A name that holds a marker of its own is printed as it is.
    EXPECT_FAILURE(fatal(MSG_OPEN_SOURCE, "%s%d.scr"), "Error abriendo el fichero %s%d.scr");
}

TEST(Fatal, ReplacesControlCharactersOfTheName) {
    EXPECT_FAILURE(fatal(MSG_OPEN_SOURCE, "a\nb\x1b[2Jc\x7f\td.scr"),
                   "Error abriendo el fichero a?b?[2Jc??d.scr");
}

TEST(Fatal, ReplacesEachUnsafeCharacterOrStrayByteByOneMark) {
    const struct {
        std::string_view name;
        std::string_view shown;
    } cases[] = {
        // Hex escapes end at a character that is not a hex digit: \x32 is '2', \x61 'a'.
        {"a\x9b\x32Jb", "a?2Jb"},                               // The 8-bit CSI, a byte alone.
        {"\xc2\x80\xc2\x9b\x32J\xc2\x9f", "??2J?"},             // C1 controls in UTF-8.
        {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},               // Past the C1 controls.
        {"x\xe2\x80\xaa\xe2\x80\xae\x63od.exe", "x??cod.exe"},  // U+202A, U+202E.
        {"\xe2\x81\xa6\xe2\x81\xa9", "??"},                     // U+2066, U+2069.
        {"\xe2\x80\xa9\xe2\x80\xa8", "??"},                     // Paragraph and line separators.
        {"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",    // Their neighbours.
         "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"\xff\xfe\x80\x61\xbf", "???a?"},  // Bytes that start nothing.
        {"\xc0\xaf\xe0\x80\xaf", "?????"},  // Overlong forms of '/'.
        {"\xed\xa0\x80", "???"},            // A surrogate.
        {"\xf4\x90\x80\x80", "????"},       // Past U+10FFFF.
        {"a\xc3", "a?"},                    // Cut short at the end.
        {"\xe2\x82\x62", "??b"},            // Cut short by a plain byte.
        // An n with tilde, Cyrillic Zhe, a CJK ideograph and U+1F600 stay as they are.
        {"\xc3\xb1\xd0\x96\xe6\xbc\xa2\xf0\x9f\x98\x80",
         "\xc3\xb1\xd0\x96\xe6\xbc\xa2\xf0\x9f\x98\x80"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_FAILURE(fatal(MSG_OPEN_SOURCE, name),
                       "Error abriendo el fichero " + std::string(shown));
    }
}

TEST(Error, PrintsTheMessageLiterally) {
    EXPECT_FAILURE(error(MSG_INTERNAL), "Error interno");
    EXPECT_FAILURE(error("100% %s"), "100% %s");
}

TEST(Usage, GivesTheEightLineBanner) {
    try {
        cli::usage();
        FAIL() << "usage returned";
    } catch (const Failure& failure) {
        const std::string& text = failure.message();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  "Visor de pantallas de Spectrum MIRVA v2.2a LiNUX i386 SVGAlib");
        EXPECT_NE(text.find("\n\t\t   -i  -> Ver la pantalla en modo inverso"), std::string::npos);
    }
}

}  // namespace
}  // namespace mirva::base
