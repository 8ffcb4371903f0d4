// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/load_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "screen/framing.h"
#include "screen/render.h"
#include "support/recording_display.h"
#include "support/test_card.h"

namespace mirva::display {
namespace {

using testing::RecordingDisplay;
using Call = RecordingDisplay::Call;

// A 48K's frame: 224 T-states a line, the screen's first row on line 64, so the frame's top
// row (4 lines above it) starts at T-state 60 * 224 = 13440 with its pixel 32.
constexpr std::uint32_t TOP_ROW = 60 * 224;

TEST(RenderLoadFrame, DrawsEachBorderWriteFromWhereTheBeamWas) {
    const screen::ScreenImage card = testing::make_test_card();
    const std::vector<machine::BorderWrite> writes{
        {TOP_ROW + 50, 2},              // Row 0 from pixel 32 + 100.
        {TOP_ROW + 224 - 16, 5},        // Row 1 from its first pixel.
        {TOP_ROW + 224 - 15, 6},        // Two pixels on.
        {TOP_ROW + 10 * 224 + 130, 3},  // Row 10, 4 pixels into its right border.
    };
    const machine::LoadFrame frame{.screen = card,
                                   .border_at_start = 1,
                                   .border_writes = writes,
                                   .line_tstates = 224,
                                   .first_paper_line = 64};
    const screen::Picture shown = render_load_frame(frame, {}, false);
    auto at = [&](int x, int y) { return shown.pixels[static_cast<std::size_t>(y * 320 + x)]; };
    const struct {
        int x, y;
        std::uint8_t colour;
    } pixels[] = {{0, 0, 1},    {131, 0, 1},  {132, 0, 2},   {319, 0, 2}, {0, 1, 5},
                  {1, 1, 5},    {2, 1, 6},    {319, 9, 6},   {0, 10, 6},  {31, 10, 6},
                  {291, 10, 6}, {292, 10, 3}, {319, 199, 3}, {31, 100, 3}};
    for (const auto& pixel : pixels)
        EXPECT_EQ(at(pixel.x, pixel.y), pixel.colour) << pixel.x << "," << pixel.y;
    // The screen itself is drawn as the viewer draws it.
    screen::Picture paper = screen::render_screen(card, false, false, false);
    screen::frame_picture(paper.pixels, paper.width, paper.height, 0);
    for (int y = 4; y < 196; ++y) {
        for (int x = 32; x < 288; ++x)
            ASSERT_EQ(at(x, y), paper.pixels[static_cast<std::size_t>(y * 320 + x)])
                << x << "," << y;
    }
}

// Watches a load of frame_count frames, a millisecond of work each, that leaves the test card
// in a border of 4; its frames' border starts black.
struct Watched {
    RecordingDisplay display;
    std::size_t frames_given = 0;
    bool saw_decline = false;

    // The load's frames shown from a virtual time on, and the virtual time at which the final
    // screen came.
    std::size_t load_frames_shown(int from = 0) const {
        std::size_t count = 0;
        for (const auto& entry : display.of(Call::ShowFrame))
            count += entry.frame[0] != 4 && entry.clock >= from;
        return count;
    }
    int final_screen_at() const {
        for (const auto& entry : display.of(Call::ShowFrame)) {
            if (entry.frame[0] == 4)
                return entry.clock;
        }
        return -1;
    }
};

void watch(Watched& watched, std::size_t frame_count) {
    const screen::ScreenImage card = testing::make_test_card();
    watch_load(watched.display, {}, [&](const machine::LoadWatcher& watcher) {
        bool declined = false;
        for (std::size_t index = 0; index < frame_count; ++index) {
            if (declined) {
                watched.saw_decline = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::vector<machine::BorderWrite> writes{{TOP_ROW, 2}};
            const machine::LoadFrame frame{.screen = card,
                                           .border_writes = writes,
                                           .line_tstates = 224,
                                           .first_paper_line = 64};
            ++watched.frames_given;
            declined = !watcher(frame);
        }
        return LoadedScreen{card, 4};
    });
}

TEST(WatchLoad, ShowsFramesAtTheirSpeedUntilAKeyHurriesOrEndsIt) {
    // The virtual clock moves on by the pauses only: a frame's pause is its 20 ms less the real
    // time its work took, so on a busy machine fewer virtual milliseconds pass a frame.
    constexpr int KEY_AT = 500;
    const struct {
        const char* name;
        int key;  // 0 for none.
        std::size_t after_key_at_least, after_key_at_most;
    } cases[] = {
        // After the key no frame is waited for: the rest (a millisecond of work each) is shown
        // every 40 ms, or not at all.
        {"no key", 0, 0, 0},
        {"a key hurries", ' ', 1, 50},
        {"q ends the showing", 'q', 0, 0},
        {"Escape too", 27, 0, 0},
    };
    for (const auto& c : cases) {
        Watched watched;
        if (c.key != 0)
            watched.display.press(KEY_AT, c.key);
        watched.display.press(10'000, 'k');  // Ends the final screen's showing.
        watch(watched, 100);
        EXPECT_EQ(watched.frames_given, 100u) << c.name;
        const int final_at = watched.final_screen_at();
        if (c.key == 0) {
            // Every frame shown, and waited for.
            EXPECT_EQ(watched.load_frames_shown(), 100u) << c.name;
            EXPECT_GE(final_at, 100 * LOAD_FRAME_MILLISECONDS / 2) << c.name;
            EXPECT_LE(final_at, 100 * LOAD_FRAME_MILLISECONDS) << c.name;
        } else {
            // Shown at its speed until the key, then no more waiting.
            EXPECT_GE(watched.load_frames_shown(), std::size_t{KEY_AT / LOAD_FRAME_MILLISECONDS})
                << c.name;
            EXPECT_GE(final_at, KEY_AT) << c.name;
            EXPECT_LE(final_at, KEY_AT + LOAD_FRAME_MILLISECONDS) << c.name;
            EXPECT_GE(watched.load_frames_shown(KEY_AT), c.after_key_at_least) << c.name;
            EXPECT_LE(watched.load_frames_shown(KEY_AT), c.after_key_at_most) << c.name;
        }
        // The screen left flashes until a key, then text mode comes back.
        EXPECT_GE(watched.display.clock(), 10'000) << c.name;
        EXPECT_EQ(watched.display.kinds().back(), Call::GraphicsOff) << c.name;
    }
}

TEST(WatchLoad, ClosingTheWindowEndsItWithoutTheFinalScreen) {
    Watched watched;
    watched.display.press(100, -1);
    watch(watched, 100);
    EXPECT_TRUE(watched.saw_decline);
    EXPECT_LT(watched.frames_given, 10u);
    EXPECT_EQ(watched.final_screen_at(), -1);
    EXPECT_EQ(watched.display.kinds().back(), Call::GraphicsOff);
}

}  // namespace
}  // namespace mirva::display
