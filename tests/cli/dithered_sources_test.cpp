// A screen made of a picture depends on its pixels alone, not on the kind of file that holds
// them: mirva's own GIF, PCX and PNG of one screen give the same screen back in every mode.
#include <gtest/gtest.h>

#include "support/driver_run.h"
#include "support/run_program.h"
#include "support/test_card.h"

namespace mirva::testing {
namespace {

TEST(DitheredSources, GiveTheSameScreenFromEveryKindOfPictureFile) {
    TemporaryDirectory folder;
    // The test card holds every colour, bright and not, in cells of one and of two colours.
    const std::vector<std::pair<const char*, screen::ScreenImage>> screens{
        {"card", make_test_card()}};
    for (const auto& [name, screen] : screens) {
        const std::string base = (folder / name).string();
        write_file(base + ".scr", {screen.begin(), screen.end()});
        for (const char* kind : {".gif", ".pcx", ".png"})
            ASSERT_EQ(run_driver({base + ".scr", base + kind}).exit_status, 0) << kind;
        for (const char* mode : {"none", "floyd", "atkinson", "ordered"}) {
            for (const char* options : {"", "-b", "-i"}) {  // -b and -i on 8-bit colours.
                SCOPED_TRACE(std::string(name) + " " + mode + " " + options);
                std::vector<std::vector<std::uint8_t>> made;
                for (const char* kind : {".png", ".gif", ".pcx"}) {
                    const std::string made_name = base + kind + "." + mode + options + ".scr";
                    std::vector<std::string> arguments{std::string("--dither=") + mode};
                    if (*options != '\0')
                        arguments.emplace_back(options);
                    arguments.insert(arguments.end(), {base + kind, made_name});
                    ASSERT_EQ(run_driver(arguments).exit_status, 0) << kind;
                    made.push_back(read_file(made_name));
                }
                EXPECT_EQ(made[1], made[0]) << "GIF";
                EXPECT_EQ(made[2], made[0]) << "PCX";
            }
        }
    }
}

}  // namespace
}  // namespace mirva::testing
