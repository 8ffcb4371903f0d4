// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the messages follows the locale: English with the catalogue where LANGUAGE
// or an en_* locale asks for it, the Spanish texts byte for byte in the C and POSIX locales.
// Argument errors in English name the argument and point to --help; -h is --help everywhere.
#include <string>
#include <vector>

#include "cli/help.h"
#include "support/e2e.h"

namespace mirva::testing {
namespace {

const std::string CATALOGUES = std::string("MIRVA_LOCALEDIR=") + MIRVA_LOCALE_BUILD_DIR;
// glibc takes LANGUAGE only over a locale other than C and POSIX; C.UTF-8 is always there.
const std::vector<std::string> ENGLISH{"LC_ALL=C.UTF-8", "LANGUAGE=en", CATALOGUES};
const std::vector<std::string> C_LOCALE{"LC_ALL=C", "LANGUAGE=en", CATALOGUES};
const std::vector<std::string> POSIX_LOCALE{"LC_ALL=POSIX", "LANGUAGE=en_GB:en", CATALOGUES};
const std::vector<std::string> NO_LANGUAGE{"LC_ALL=C.UTF-8", "LANGUAGE=", CATALOGUES};

class Language : public MirvaTest {
protected:
    RunResult run_in(const std::vector<std::string>& environment,
                     const std::vector<std::string>& arguments) {
        RunOptions options;
        options.environment = environment;
        return run_mirva(dir, arguments, options);
    }
};

TEST_F(Language, ArgumentErrorsNameTheArgumentInEnglishAndGiveTheBannerOtherwise) {
    put("card.scr", bytes_of(card));
    struct Case {
        std::vector<std::string> arguments;
        std::string english;
    };
    const std::vector<Case> cases{
        {{"--foo", "card.scr"}, "mirva: unknown option '--foo'"},
        {{"-x", "card.scr"}, "mirva: unknown option '-x'"},
        {{"--scale=9", "card.scr", "out.gif"}, "mirva: invalid value in '--scale=9'"},
        {{"--dither", "card.scr"}, "mirva: option '--dither' needs a value"},
        {{"--border=1", "card.scr"}, "mirva: option '--border' takes no value"},
        {{"-b", "-B", "card.scr"}, "mirva: option given twice '-B'"},
        {{"card.scr", "out.gif", "more.gif"}, "mirva: extra file 'more.gif'"},
        {{"card.txt"}, "mirva: unknown file kind 'card.txt'"},
        {{"-b"}, "mirva: missing source file"},
        {{}, "mirva: missing source file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        expect_message(run_in(ENGLISH, c.arguments), c.english + "\nTry 'mirva --help'.");
        expect_message(run_in(C_LOCALE, c.arguments), USAGE_BANNER);
        expect_message(run_in(POSIX_LOCALE, c.arguments), USAGE_BANNER);
        expect_message(run_in(NO_LANGUAGE, c.arguments), USAGE_BANNER);
    }
}

TEST_F(Language, MessagesAreEnglishWithTheirCauseAndSpanishInTheCLocale) {
    put("card.scr", bytes_of(card));
    put("card.gif", {});
    struct Case {
        std::vector<std::string> arguments;
        std::string spanish;
        std::string english;
    };
    const std::vector<Case> cases{
        {{"missing.sna", "out.gif"},
         "Error abriendo el fichero missing.sna",
         "cannot open missing.sna: No such file or directory"},
        {{"card.scr", "card.gif"},
         "Ya existe el fichero card.gif",
         "card.gif already exists (mirva never overwrites a file)"},
        {{"card.gif", "out.png"},
         "No se puede convertir una imagen a otra del mismo tipo",
         "cannot convert between these kinds: pictures are converted to screens (SCR, TAP) and "
         "screens to pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spanish);
        expect_message(run_in(C_LOCALE, c.arguments), c.spanish);
        expect_message(run_in(NO_LANGUAGE, c.arguments), c.spanish);
        expect_message(run_in(ENGLISH, c.arguments), c.english);
    }
}

TEST_F(Language, DashHIsHelpInEveryLocale) {
    for (const auto& environment : {C_LOCALE, ENGLISH}) {
        for (const std::string option : {"-h", "-H", "--help"}) {
            SCOPED_TRACE(environment[0] + " " + option);
            RunResult result = run_in(environment, {option, "card.scr"});
            EXPECT_EQ(result.exit_status, 0);
            EXPECT_EQ(result.standard_error, "");
            EXPECT_TRUE(result.standard_output.starts_with(
                environment == ENGLISH ? "Usage: mirva [options]" : "Uso: mirva [opciones]"));
        }
    }
    // In the C locale it is the text the program's own tables give.
    EXPECT_EQ(run_in(C_LOCALE, {"-h"}).standard_output, cli::help_text());
}

}  // namespace
}  // namespace mirva::testing
