// SPDX-License-Identifier: GPL-3.0-or-later
// The command line in process: the order of its checks and its refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/driver_run.h"
#include "support/program_checks.h"
#include "support/test_card.h"

namespace mirva::testing {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;
using Driver = DriverTest;

// Each case is refused and the folder stays empty afterwards, so no refusal leaves a file behind.
TEST_F(Driver, RefusesArgumentsInTheOrderOfItsChecksAndWritesNothing) {
    // 254 bytes passes the length check and fails only when the missing source is opened, so that
    // message names it.
    const std::string longest = std::string(250, 'a') + ".scr";  // 254 bytes.
    // 251 letters plus ".scr" make 255 bytes, one over the limit.
    const std::string too_long = std::string(251, 'a') + ".scr";
    const std::string too_long_message = "Parametros demasiado largos";
    const std::string same = "No se puede convertir una imagen a otra del mismo tipo";
    const std::string bad = "El formato de destino no puede ser ese";
    // The rows follow the order of the checks. First comes the form of the arguments, where even
    // an empty name gets the banner. Then comes each argument's length, where "-b" plus 253 spaces
    // is too long rather than unknown. Next the pair is checked for the same family, then the
    // destination's kind, and only after all that is the source opened.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, USAGE_BANNER},
        {{"-b"}, USAGE_BANNER},
        {{"-i", "-B"}, USAGE_BANNER},
        {{"-b", "-b", "a.scr"}, USAGE_BANNER},
        {{"-i", "a.scr", "-I"}, USAGE_BANNER},
        {{"a.scr", "b.scr", "c.scr"}, USAGE_BANNER},
        {{"a.txt"}, USAGE_BANNER},
        {{"-x", "a.scr"}, USAGE_BANNER},
        {{""}, USAGE_BANNER},
        {{longest}, "Error abriendo el fichero " + longest},
        {{too_long}, too_long_message},
        {{std::string(255, 'b')}, too_long_message},
        {{"-b" + std::string(253, ' ')}, too_long_message},
        // The banner for an earlier bad argument comes first; the long one is never classified.
        {{"a.txt", too_long}, USAGE_BANNER},
        {{too_long, "a.txt"}, too_long_message},
        // The pair rules: the same family is refused before the destination's kind.
        {{"a.gif", "b.pcx"}, same},
        {{"a.gif", "b.gif"}, same},
        {{"a.sna", "b.z80"}, same},
        {{"a.szx", "b.sna"}, same},
        {{"a.tzx", "b.z80"}, same},
        {{"a.pzx", "b.tzx"}, same},
        {{"a.sna", "b.PZX"}, same},
        {{"a.scr", "b.sna"}, bad},
        {{"a.gif", "b.sit"}, bad},
        {{"a.tap", "b.slt"}, bad},
        {{"a.scr", "b.SZX"}, bad},
        {{"a.scr", "b.zip"}, bad},
        {{"a.pcx", "b.GZ"}, bad},
        {{"a.scr", "b.tzx"}, bad},
        {{"a.gif", "b.pzx"}, bad},
        // The order of the names decides which file is the source.
        {{"out.gif", "-i", "in.z80"}, bad},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        expect_message(driver(arguments), message);
    }
    // No row creates a file, not even a partial destination.
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{});
}

TEST_F(Driver, RefusesADestinationThatStandsAlreadyAndLeavesItAsItWas) {
    put("a.scr", bytes_of(card));
    put("b.scr", {1, 2, 3});
    // The link points at nothing yet is refused like a file: what stands at the name counts, not
    // what it points to.
    ASSERT_EQ(::symlink("target.scr", "dangling.scr"), 0);
    put("locked.scr", {9});
    // Mode 0 makes the file unreadable, yet it draws the existence message rather than an error
    // about opening it.
    ASSERT_EQ(::chmod("locked.scr", 0), 0);
    // A folder with a screen's extension is refused like any other name that is already taken.
    fs::create_directory("sub.scr");
    const struct {
        std::string source;
        std::string destination;
    } cases[] = {
        {"a.scr", "a.scr"},        {"a.scr", "b.scr"},
        {"missing.scr", "b.scr"},  // The probe comes before the source is opened.
        {"a.scr", "dangling.scr"}, {"a.scr", "locked.scr"},
        {"a.scr", "sub.scr"},
    };
    // Every row gets the existence message, even with a missing source, because the destination is
    // probed first.
    for (const auto& [source, destination] : cases)
        expect_message(driver({source, destination}), "Ya existe el fichero " + destination);
    // Permissions are restored so that get can read the file back.
    ASSERT_EQ(::chmod("locked.scr", 0600), 0);
    EXPECT_EQ(get("a.scr"), bytes_of(card));
    EXPECT_EQ(get("b.scr"), (Bytes{1, 2, 3}));
    EXPECT_EQ(get("locked.scr"), Bytes{9});
    // Nothing else appears, so a refusal leaves no partial or temporary file.
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"a.scr", "b.scr", "dangling.scr", "locked.scr", "sub.scr"}));
}

}  // namespace
}  // namespace mirva::testing
