// SPDX-License-Identifier: GPL-3.0-or-later
// --thumbnail through the driver: a PNG destination only, written into an empty file a
// thumbnailer made (the same file, which it reads through its own descriptor) or into a new
// one, and never over anything else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/driver_run.h"
#include "support/run_program.h"
#include "support/test_card.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link gives the link's own inode and not its target's. If lstat fails,
// a test failure is recorded and the zeroed struct gives 0.
ino_t inode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

TEST(Thumbnail, WritesAnEmptyFileInPlaceOrANewPngAndNothingElse) {
    // Before tells what lies at the destination before the run: nothing, an empty file, a file
    // holding one byte, or a symbolic link to the empty file "target".
    enum class Before { nothing, empty, written, link_to_empty };
    struct Case {
        std::string destination;
        Before before;
        std::string error;  // "" for success; %s stands for the destination.
    };
    const std::vector<Case> cases{
        {"new.png", Before::nothing, ""},
        {"made.png", Before::empty, ""},
        {"full.png", Before::written, "Ya existe el fichero %s\n"},
        {"link.png", Before::link_to_empty, "Ya existe el fichero %s\n"},
        {"new.gif", Before::nothing, "El formato de destino no puede ser ese\n"},
        {"made.scr", Before::empty, "El formato de destino no puede ser ese\n"},
        {"", Before::nothing, "El formato de destino no puede ser ese\n"},
    };
    TemporaryDirectory dir;
    const std::string source = (dir / "card.sna").string();
    write_file(source, make_sna(make_test_card(), 2));
    // "target" is the empty file the link case points at. The last check shows it is still empty
    // after every case.
    write_file(dir / "target", {});
    for (const Case& test : cases) {
        // The "out-" prefix keeps every path inside dir. For the case with no destination, this
        // path is built but never passed to the driver.
        const fs::path destination = dir / ("out-" + test.destination);
        if (test.before == Before::empty)
            write_file(destination, {});
        if (test.before == Before::written)
            write_file(destination, {'x'});
        if (test.before == Before::link_to_empty)
            fs::create_symlink(dir / "target", destination);
        // The inode is taken only for the empty-file case. It is compared after the run to show
        // the same file was written in place, not replaced by a new one.
        const ino_t inode = test.before == Before::empty ? inode_of(destination) : 0;
        std::vector<std::string> arguments{"--thumbnail=128", source};
        if (!test.destination.empty())
            arguments.push_back(destination.string());
        const DriverResult result = run_driver(arguments);
        if (test.error.empty()) {
            EXPECT_EQ(result.exit_status, 0) << test.destination << result.standard_error;
            const auto bytes = read_file(destination);
            // More than 24 bytes keeps the index at 19 in range. That is the 8-byte signature,
            // then the IHDR length (4) and type (4), then the 4 width bytes at offsets 16 to 19.
            ASSERT_GT(bytes.size(), 24u) << test.destination;
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
            // For a width of 128 the big-endian bytes 16 to 19 are 0, 0, 0, 128, so only the last
            // one is checked.
            EXPECT_EQ(bytes[19], 128);  // The width, a big-endian 32-bit number.
            if (test.before == Before::empty) {
                EXPECT_EQ(inode_of(destination), inode) << "the file a thumbnailer made";
            }
            continue;
        }
        std::string error = test.error;
        // For "full.png" the message becomes "Ya existe el fichero " followed by the whole path
        // ending in "out-full.png".
        if (auto at = error.find("%s"); at != std::string::npos)
            error.replace(at, 2, destination.string());
        EXPECT_EQ(result.exit_status, 1) << test.destination;
        EXPECT_EQ(result.standard_error, error) << test.destination;
        if (test.before == Before::written) {
            EXPECT_EQ(read_file(destination), std::vector<std::uint8_t>{'x'});
        }
        if (test.before == Before::empty) {
            EXPECT_TRUE(read_file(destination).empty());
        }
    }
    // The link case was refused without writing through the link.
    EXPECT_TRUE(read_file(dir / "target").empty()) << "a link followed";
}

}  // namespace
}  // namespace mirva::testing
