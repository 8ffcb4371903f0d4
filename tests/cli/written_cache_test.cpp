// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a run over many sources are taken again only for the same kind, screen and
// border, and the cache stays within its bounds.
#include "cli/written_cache.h"

#include <gtest/gtest.h>

#include "support/driver_run.h"
#include "support/run_program.h"
#include "support/tap_file.h"
#include "support/test_card.h"

namespace mirva::cli {
namespace {

using testing::make_sna;
using testing::make_test_card;
using testing::read_file;
using testing::run_driver;
using testing::write_file;

screen::ScreenImage screen_numbered(int number) {
    screen::ScreenImage screen{};
    screen[0] = static_cast<std::uint8_t>(number);
    screen[1] = static_cast<std::uint8_t>(number >> 8);
    return screen;
}

TEST(WrittenCache, FindsOnlyWhatWasMadeOfTheSameThings) {
    WrittenCache cache;
    const screen::ScreenImage screen = screen_numbered(1);
    cache.keep(KIND_PNG, screen, 2, {7, 7});
    const auto* found = cache.find(KIND_PNG, screen, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, (std::vector<std::uint8_t>{7, 7}));

    screen::ScreenImage last_byte = screen;
    last_byte.back() ^= 1;
    EXPECT_EQ(cache.find(KIND_GIF, screen, 2), nullptr);
    EXPECT_EQ(cache.find(KIND_PNG, screen, 3), nullptr);
    EXPECT_EQ(cache.find(KIND_PNG, last_byte, 2), nullptr);
}

TEST(WrittenCache, TheOldestGiveWayToStayWithinItsBounds) {
    WrittenCache cache;
    const int kept = static_cast<int>(WrittenCache::MAX_ENTRIES) + 1;
    for (int number = 0; number < kept; ++number)
        cache.keep(KIND_PNG, screen_numbered(number), 0, {1});
    EXPECT_EQ(cache.find(KIND_PNG, screen_numbered(0), 0), nullptr);
    EXPECT_NE(cache.find(KIND_PNG, screen_numbered(1), 0), nullptr);
    EXPECT_NE(cache.find(KIND_PNG, screen_numbered(kept - 1), 0), nullptr);

    // By size: a file as large as the whole cache pushes out everything else; one larger is
    // not kept at all.
    cache.keep(KIND_GIF, screen_numbered(0), 0, std::vector<std::uint8_t>(WrittenCache::MAX_BYTES));
    EXPECT_NE(cache.find(KIND_GIF, screen_numbered(0), 0), nullptr);
    EXPECT_EQ(cache.find(KIND_PNG, screen_numbered(kept - 1), 0), nullptr);
    cache.keep(KIND_PCX, screen_numbered(0), 0,
               std::vector<std::uint8_t>(WrittenCache::MAX_BYTES + 1));
    EXPECT_EQ(cache.find(KIND_PCX, screen_numbered(0), 0), nullptr);
    EXPECT_NE(cache.find(KIND_GIF, screen_numbered(0), 0), nullptr);
}

// One screen met again in a run, as another kind and with another border: each file is the one
// a run of its own writes.
TEST(WrittenCache, ARunWritesEachSourceAsARunOfItsOwnWould) {
    testing::TemporaryDirectory dir;
    const screen::ScreenImage card = make_test_card();
    const std::vector<std::string> names{"a.sna", "b.sna", "c.tap", "d.sna"};
    write_file(dir / "a.sna", make_sna(card, 5));
    write_file(dir / "b.sna", make_sna(card, 2));
    write_file(dir / "c.tap", testing::screen_tape(card));
    write_file(dir / "d.sna", make_sna(card, 5));
    std::vector<std::string> arguments{"--to=gif", "--border", "--into=" + dir.path().string()};
    for (const std::string& name : names)
        arguments.push_back((dir / name).string());
    ASSERT_EQ(run_driver(arguments).exit_status, 0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_driver({"--border", (dir / name).string(), (dir / "alone.gif").string()})
                      .exit_status,
                  0);
        EXPECT_EQ(read_file(dir / (name + ".gif")), read_file(dir / "alone.gif"));
        std::filesystem::remove(dir / "alone.gif");
    }
    EXPECT_NE(read_file(dir / "a.sna.gif"), read_file(dir / "b.sna.gif"));
}

}  // namespace
}  // namespace mirva::cli
