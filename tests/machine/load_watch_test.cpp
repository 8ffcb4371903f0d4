// SPDX-License-Identifier: GPL-3.0-or-later
// A load watched: every frame of the machine's time is given with the border writes in it, the
// ROM's blocks then load in real time, the screen left is the one an unwatched load leaves, and
// a watcher that declines ends the load at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/byte_source.h"
#include "containers/tap.h"
#include "containers/tzx.h"
#include "machine/load.h"
#include "support/machine_roms.h"

namespace mirva::machine {
namespace {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RunLoad, AWatchedLoadGivesEveryFrameAndLeavesTheSameScreen) {
    (void)testing::repository_roms(false);
    struct Case {
        const char* name;
        std::size_t watched_frames;  // Frames after which the watcher declines; 0: never.
    };
    // A ROM-speed load (its blocks then read by the ROM's routine as they play) and a loader
    // of its own, watched throughout, and a load declined after 120 frames.
    const Case cases[] = {{"headerless.tap", 0}, {"headerless.tap", 120}, {"turbo_screen.tzx", 0}};
    for (const Case& c : cases) {
        // The loader of its own takes some hundred milliseconds watched: under the sanitizers,
        // ten times as many, so it is left to the other builds.
        if (MIRVA_SANITIZED != 0 && std::string(c.name) == "turbo_screen.tzx")
            continue;
        const std::string path = std::string(MIRVA_TEST_DATA "/loaders/") + c.name;
        const auto bytes = file_bytes(path);
        ASSERT_FALSE(bytes.empty()) << c.name;
        base::MemorySource source(bytes);
        const std::string name = c.name;
        const Tape tape = name.ends_with(".tap") ? containers::read_tap_tape(source, name)
                                                 : containers::read_tzx_tape(source, name);
        std::size_t calls = 0, frames = 0, striped = 0;
        bool in_order = true;
        const LoadWatcher watcher = [&](const LoadFrame& frame) {
            ++calls;
            frames += frame.frames;
            EXPECT_EQ(frame.line_tstates, 224u);
            EXPECT_EQ(frame.first_paper_line, 64u);
            std::uint32_t last = 0;
            for (const BorderWrite& write : frame.border_writes) {
                in_order = in_order && write.tstate >= last && write.tstate < FRAME_48K &&
                           write.colour < 8;
                last = write.tstate;
            }
            striped += frame.border_writes.size() > 20;
            return c.watched_frames == 0 || calls < c.watched_frames;
        };
        const std::optional<LoadOutcome> loaded = load_tape_screen(tape, {}, watcher);
        EXPECT_TRUE(in_order) << name;
        if (c.watched_frames != 0) {
            // Declined: the load ends at once, without going on to a 128K.
            EXPECT_EQ(calls, c.watched_frames) << name;
            continue;
        }
        ASSERT_TRUE(loaded) << c.name;
        const auto expected = file_bytes(path.substr(0, path.size() - 4) + ".scr");
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded->screen.begin())) << name;
        EXPECT_EQ(loaded->border_colour, 1) << name;
        // Seconds of loading, a frame each fiftieth of one, stripes in many of them.
        EXPECT_GT(frames, 250u) << name;
        EXPECT_GT(striped, 100u) << name;
        EXPECT_LE(calls, frames) << name;
    }
}

}  // namespace
}  // namespace mirva::machine
