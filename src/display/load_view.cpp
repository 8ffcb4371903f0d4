// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/load_view.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "display/viewers.h"
#include "screen/framing.h"
#include "screen/palette.h"
#include "screen/render.h"

namespace mirva::display {

namespace {

// The screen's place in the frame, and the border lines shown above it.
constexpr int PAPER_LEFT = (screen::FRAME_WIDTH - screen::SCREEN_WIDTH) / 2;
constexpr int PAPER_TOP = (screen::FRAME_HEIGHT - screen::SCREEN_HEIGHT) / 2;
constexpr int KEY_ESCAPE = 27;

using Clock = std::chrono::steady_clock;

}  // namespace

screen::Picture render_load_frame(const machine::LoadFrame& frame, const screen::Options& options,
                                  bool flash_phase) {
    screen::Picture picture =
        screen::render_screen(frame.screen, options.bw, options.inverse, flash_phase);
    screen::frame_picture(picture.pixels, picture.width, picture.height, 0);
    // The beam draws the screen's first row from T-state first_paper_line * line_tstates, 2
    // pixels a T-state; the border beside a row comes just before and after it, so that the
    // T-state of pixel x of frame row y is that of its line plus (x - PAPER_LEFT) / 2. Those
    // grow along the frame, so the writes are walked once.
    const auto line_tstates = static_cast<std::int64_t>(frame.line_tstates);
    const std::int64_t first_line = static_cast<std::int64_t>(frame.first_paper_line) - PAPER_TOP;
    std::size_t next_write = 0;
    std::uint8_t colour = shown_border_colour(frame.border_at_start);
    for (int y = 0; y < screen::FRAME_HEIGHT; ++y) {
        const bool paper_row = y >= PAPER_TOP && y < PAPER_TOP + screen::SCREEN_HEIGHT;
        const std::int64_t line_start = (first_line + y) * line_tstates;
        for (int x = 0; x < screen::FRAME_WIDTH; ++x) {
            // Halved rounding down: x - PAPER_LEFT is never below -PAPER_LEFT.
            const std::int64_t tstate =
                line_start + (x - PAPER_LEFT + 2 * PAPER_LEFT) / 2 - PAPER_LEFT;
            while (next_write < frame.border_writes.size() &&
                   frame.border_writes[next_write].tstate <= tstate) {
                colour = shown_border_colour(frame.border_writes[next_write].colour);
                ++next_write;
            }
            if (paper_row && x >= PAPER_LEFT && x < PAPER_LEFT + screen::SCREEN_WIDTH)
                continue;
            picture.pixels[static_cast<std::size_t>(y) * screen::FRAME_WIDTH +
                           static_cast<std::size_t>(x)] = colour;
        }
    }
    return picture;
}

void watch_load(Display& display, const screen::Options& options,
                const std::function<LoadedScreen(const machine::LoadWatcher&)>& load) {
    display.graphics_on();
    struct TextModeAtEnd {
        Display& display;
        ~TextModeAtEnd() { display.graphics_off(); }
    } text_mode_at_end{display};
    for (std::size_t index = 0; index < screen::spectrum_palette.size(); ++index) {
        const screen::Rgb& colour = screen::spectrum_palette[index];
        display.set_palette_entry(static_cast<int>(index), colour.red, colour.green, colour.blue);
    }
    enum class Pace { real, fast, unseen };
    Pace pace = Pace::real;
    bool closed = false;
    std::uint64_t frames = 0;
    Clock::time_point returned = Clock::now();  // When the watcher last gave the machine back.
    Clock::time_point last_shown{};
    const machine::LoadWatcher watcher = [&](const machine::LoadFrame& frame) {
        frames += frame.frames;
        const Clock::time_point now = Clock::now();
        const bool show = pace == Pace::real ||
                          (pace == Pace::fast &&
                           now - last_shown >= std::chrono::milliseconds(FAST_FRAME_MILLISECONDS));
        if (show) {
            const bool flash_phase = (frames / FLASH_FRAMES) % 2 == 1;
            display.show_frame(render_load_frame(frame, options, flash_phase).pixels);
            last_shown = now;
        }
        if (pace == Pace::real) {
            // The frame's time less what the machine and the drawing took of it.
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - returned);
            const auto wait =
                LOAD_FRAME_MILLISECONDS * static_cast<std::int64_t>(frame.frames) - spent.count();
            if (wait > 0)
                display.pause(static_cast<int>(std::min<std::int64_t>(wait, 1000)));
        }
        // Keys are looked at every frame, unseen or not: the terminal takes Control-C then.
        const int key = display.poll_key();
        returned = Clock::now();
        if (key < 0) {
            closed = true;
            return false;
        }
        if (key == KEY_ESCAPE || key == 'q' || key == 'Q')
            pace = Pace::unseen;
        else if (key != 0 && pace == Pace::real)
            pace = Pace::fast;
        return true;
    };
    const LoadedScreen loaded = load(watcher);
    if (closed)
        return;
    screen::Picture frame_a =
        screen::render_screen(loaded.screen, options.bw, options.inverse, false);
    screen::Picture frame_b =
        screen::render_screen(loaded.screen, options.bw, options.inverse, true);
    const std::uint8_t margin = shown_border_colour(loaded.border_colour);
    screen::frame_picture(frame_a.pixels, frame_a.width, frame_a.height, margin);
    screen::frame_picture(frame_b.pixels, frame_b.width, frame_b.height, margin);
    show_flashing(display, frame_a.pixels, frame_b.pixels);
    drain_keys(display);
}

}  // namespace mirva::display
