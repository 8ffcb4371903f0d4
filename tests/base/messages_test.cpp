// SPDX-License-Identifier: GPL-3.0-or-later
// Messages in the user's language: the C locale keeps every message id as it is; with the
// English catalogue every message, option and kind has its English text, in one line.
#include "base/messages.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/usage_messages.h"
#include "cli/help.h"
#include "cli/kinds.h"
#include "cli/options.h"
#include "support/expect_failure.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

// Undoes a C string literal's escapes (the few the program's messages use).
std::string unescaped(const std::string& literal) {
    std::string text;
    for (std::size_t at = 0; at < literal.size(); ++at) {
        if (literal[at] != '\\' || at + 1 == literal.size()) {
            text += literal[at];
            continue;
        }
        char escaped = literal[++at];
        text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
    return text;
}

// Every MSG_ constant of the headers of src/base, read from their source, so that a message
// added there without its English text is caught.
std::vector<std::string> message_constants() {
    const std::regex constant(
        R"re(inline constexpr std::string_view MSG_\w+\s*=\s*((?:\s*"(?:[^"\\]|\\.)*")+)\s*;)re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> messages;
    for (const auto& entry : fs::directory_iterator(fs::path(MIRVA_SOURCE_DIR) / "src" / "base")) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator at(source.begin(), source.end(), constant), end; at != end;
             ++at) {
            const std::string pieces = (*at)[1].str();
            std::string message;
            for (std::sregex_iterator piece(pieces.begin(), pieces.end(), literal); piece != end;
                 ++piece)
                message += unescaped((*piece)[1].str());
            messages.push_back(message);
        }
    }
    return messages;
}

// Switches the process to English through LANGUAGE (over C.UTF-8, which glibc always has: in
// the plain C locale it ignores LANGUAGE) with the catalogue of the build, and back to C.
class English : public ::testing::Test {
protected:
    void SetUp() override {
        // The program takes the environment's locale once, at its first message; the test
        // switches after that.
        base::use_user_language();
        ASSERT_EQ(::setenv("LANGUAGE", "en", 1), 0);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        ASSERT_NE(::bindtextdomain(base::MESSAGE_DOMAIN, MIRVA_LOCALE_BUILD_DIR), nullptr);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LANGUAGE");
    }
};

TEST_F(English, EveryMessageOptionAndKindHasAnEnglishTextInOneLine) {
    ASSERT_TRUE(base::messages_translated());
    std::vector<std::string> messages = message_constants();
    ASSERT_GE(messages.size(), 30u);  // The headers were read.
    for (const cli::OptionRow& row : cli::option_table())
        messages.emplace_back(row.help);
    for (const cli::KindRow& row : cli::kind_table())
        messages.emplace_back(row.description);
    for (const std::string& message : messages) {
        const std::string english(base::translate(message));
        EXPECT_NE(english, message) << "no English text for \"" << message << '"';
        EXPECT_EQ(english.find('\n'), std::string::npos) << english;
        // A file name goes where the message id puts it, and nowhere else.
        EXPECT_EQ(english.find("%s") != std::string::npos, message.find("%s") != std::string::npos)
            << english;
    }
}

TEST_F(English, MessagesSayTheCauseAndHelpSpeaksEnglish) {
    EXPECT_FAILURE(base::fatal(base::MSG_OPEN_SOURCE, "game.sna", ENOENT),
                   "cannot open game.sna: No such file or directory");
    EXPECT_FAILURE(base::fatal(base::MSG_DESTINATION_EXISTS, "out.gif"),
                   "out.gif already exists (mirva never overwrites a file)");
    EXPECT_FAILURE(base::error(base::MSG_PICTURE_TOO_LARGE),
                   "the picture is larger than 256x192 or not 8 bits a pixel (use --resize to "
                   "scale it down)");
    const std::string help = cli::help_text();
    EXPECT_TRUE(help.starts_with("Usage: mirva [options] SOURCE [DESTINATION]\n")) << help;
    EXPECT_NE(help.find("  --dither=MODE     dithering when making a screen"), std::string::npos)
        << help;
    EXPECT_NE(help.find("Kinds (R: read, W: written):\n  .scr        RW  screen dump"),
              std::string::npos)
        << help;
}

TEST(Translate, TheCLocaleKeepsEveryMessageAsItIs) {
    base::use_user_language();
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    ASSERT_NE(::bindtextdomain(base::MESSAGE_DOMAIN, MIRVA_LOCALE_BUILD_DIR), nullptr);
    ASSERT_EQ(::setenv("LANGUAGE", "en", 1), 0);  // Ignored in the C locale.
    EXPECT_FALSE(base::messages_translated());
    for (const std::string& message : message_constants())
        EXPECT_EQ(base::translate(message), message);
    EXPECT_FAILURE(base::fatal(base::MSG_OPEN_SOURCE, "game.sna", ENOENT),
                   "Error abriendo el fichero game.sna");
    EXPECT_TRUE(cli::help_text().starts_with("Uso: mirva [opciones] ORIGEN [DESTINO]\n"));
    ::unsetenv("LANGUAGE");
}

}  // namespace
}  // namespace mirva::testing
