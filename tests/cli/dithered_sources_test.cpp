// SPDX-License-Identifier: GPL-3.0-or-later
// A screen made of a picture depends on its pixels alone, not on the kind of file that holds
// them: mirva's own GIF, PCX and PNG of one screen give the same screen back in every mode.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "cli/driver.h"
#include "support/driver_run.h"
#include "support/pcx_file.h"
#include "support/run_program.h"
#include "support/shown_frame.h"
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

// A display that keeps the first frame shown where the test can read it, with one key
// waiting.
class FirstFrame final : public display::Display {
public:
    explicit FirstFrame(std::vector<std::uint8_t>& frame) : frame_(frame) {}
    void graphics_on() override {}
    void graphics_off() override {}
    void set_palette_entry(int, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void show_frame(std::span<const std::uint8_t> frame) override {
        if (frame_.empty())
            frame_.assign(frame.begin(), frame.end());
    }
    int poll_key() override { return std::exchange(key_, 0); }
    int read_key() override { return 'q'; }
    void pause(int) override {}

private:
    std::vector<std::uint8_t>& frame_;
    int key_ = 'q';
};

// The first frame a viewer shows for the arguments.
std::vector<std::uint8_t> first_frame_shown(const std::vector<std::string>& arguments) {
    std::vector<std::uint8_t> frame;
    auto open = [&](cli::Viewer) -> std::unique_ptr<display::Display> {
        return std::make_unique<FirstFrame>(frame);
    };
    EXPECT_EQ(cli::run(arguments, open), 0);
    return frame;
}

TEST(DitheredSources, ShowWithoutADestinationTheScreenTheConversionWrites) {
    TemporaryDirectory folder;
    // A 200x150 picture of 256 colours that no screen holds, centred as the conversion does.
    PcxPicture gradient{200, 150, {}, {}};
    for (int y = 0; y < gradient.height; ++y)
        for (int x = 0; x < gradient.width; ++x)
            gradient.pixels.push_back(static_cast<std::uint8_t>((x + y * 3) % 256));
    for (int entry = 0; entry < 256; ++entry)
        gradient.palette.push_back({static_cast<std::uint8_t>(entry),
                                    static_cast<std::uint8_t>(255 - entry),
                                    static_cast<std::uint8_t>((entry * 5) % 256)});
    const std::string picture = (folder / "gradient.pcx").string();
    write_file(picture, make_pcx(gradient));
    screen::Palette spectrum_entries{};
    std::copy(screen::spectrum_palette.begin(), screen::spectrum_palette.end(),
              spectrum_entries.begin());
    for (const char* mode : {"floyd", "ordered"}) {
        for (const char* options : {"", "-i"}) {
            SCOPED_TRACE(std::string(mode) + " " + options);
            std::vector<std::string> arguments{std::string("--dither=") + mode};
            if (*options != '\0')
                arguments.emplace_back(options);
            arguments.push_back(picture);
            const std::vector<std::uint8_t> preview = first_frame_shown(arguments);
            const std::string written = (folder / (std::string(mode) + options + ".scr")).string();
            arguments.push_back(written);
            ASSERT_EQ(run_driver(arguments).exit_status, 0);
            const std::vector<std::uint8_t> bytes = read_file(written);
            screen::ScreenImage screen{};
            ASSERT_EQ(bytes.size(), screen.size());
            std::copy(bytes.begin(), bytes.end(), screen.begin());
            EXPECT_EQ(colours_of(preview, spectrum_entries), screen_frame(screen, false, 0));
        }
    }
    // Without --dither the picture is shown in its own colours, not as a screen.
    const std::vector<std::uint8_t> own = first_frame_shown({picture});
    const std::vector<std::uint8_t> fitted = first_frame_shown({"--dither=floyd", picture});
    EXPECT_FALSE(own.empty());
    EXPECT_NE(own, fitted);
}

}  // namespace
}  // namespace mirva::testing
