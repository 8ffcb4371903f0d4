// SPDX-License-Identifier: GPL-3.0-or-later
// The command line in process: the order of the checks, the refusals and the screen routes.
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

TEST_F(Driver, RefusesArgumentsInTheOrderOfItsChecksAndWritesNothing) {
    const std::string longest = std::string(250, 'a') + ".scr";  // 254 bytes.
    const std::string too_long = std::string(251, 'a') + ".scr";
    const std::string too_long_message = "Parametros demasiado largos";
    const std::string same = "No se puede convertir una imagen a otra del mismo tipo";
    const std::string bad = "El formato de destino no puede ser ese";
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
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{});
}

TEST_F(Driver, RefusesADestinationThatStandsAlreadyAndLeavesItAsItWas) {
    put("a.scr", bytes_of(card));
    put("b.scr", {1, 2, 3});
    ASSERT_EQ(::symlink("target.scr", "dangling.scr"), 0);
    put("locked.scr", {9});
    ASSERT_EQ(::chmod("locked.scr", 0), 0);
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
    for (const auto& [source, destination] : cases)
        expect_message(driver({source, destination}), "Ya existe el fichero " + destination);
    ASSERT_EQ(::chmod("locked.scr", 0600), 0);
    EXPECT_EQ(get("a.scr"), bytes_of(card));
    EXPECT_EQ(get("b.scr"), (Bytes{1, 2, 3}));
    EXPECT_EQ(get("locked.scr"), Bytes{9});
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"a.scr", "b.scr", "dangling.scr", "locked.scr", "sub.scr"}));
}

TEST_F(Driver, SourcesThatCannotBeReadLeaveNoDestination) {
    put("a.scr", bytes_of(card));
    // One byte short of the screen, or of the header and screen, of each kind.
    put("short.sna", Bytes(27 + 6911));
    put("short.sp", Bytes(38 + 6911));
    put("short.sit", Bytes(16412 + 6911));
    put("short.scr", Bytes(6911));
    fs::create_directory("folder.scr");
    const std::set<std::string> sources = names_in(dir.path());
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"missing.sna", "out.scr"}, "Error abriendo el fichero missing.sna"},
        // Names keep their own letter case: A.SCR is another file than a.scr.
        {{"-I", "A.SCR", "C.Scr"}, "Error abriendo el fichero A.SCR"},
        {{"short.sna", "out.gif"}, "Error leyendo del fichero short.sna"},
        {{"short.sp", "out.scr"}, "Error leyendo del fichero short.sp"},
        {{"short.sit", "out.scr"}, "Error leyendo del fichero short.sit"},
        {{"short.scr", "out.scr"}, "Error leyendo del fichero short.scr"},
        {{"folder.scr", "out.scr"}, "Error leyendo del fichero folder.scr"},
        {{"a.scr", "nowhere/b.scr"}, "Error creando el fichero nowhere/b.scr"},
    };
    for (const auto& [arguments, message] : cases)
        expect_message(driver(arguments), message);
    EXPECT_EQ(names_in(dir.path()), sources);
}

TEST_F(Driver, CopiesTheScreenOfEverySnapshotAndScreenFile) {
    auto longer = bytes_of(card);
    longer.resize(9000, 0x77);
    const struct {
        std::string source;
        Bytes bytes;
        std::vector<std::string> arguments;
        std::string destination;
    } cases[] = {
        // A screen destination takes the screen as it is, whatever the options.
        {"a.scr", bytes_of(card), {"a.scr", "b.scr", "-b"}, "b.scr"},
        {"A.SCR", bytes_of(card), {"-I", "A.SCR", "C.Scr"}, "C.Scr"},
        {"long.scr", longer, {"long.scr", "first.scr"}, "first.scr"},
        {"game.sna", make_sna(card, 2), {"game.sna", "sna.scr"}, "sna.scr"},
        {"game.sp", make_snapshot_file(card, 38, 34, 4), {"game.sp", "sp.scr"}, "sp.scr"},
        {"x.sit", make_snapshot_file(card, 16412, 27, 1), {"x.sit", "y.scr"}, "y.scr"},
        {"big.sna", make_sna(card, 3), {"big.sna", "big.scr"}, "big.scr"},
    };
    for (const auto& [source, bytes, arguments, destination] : cases) {
        SCOPED_TRACE(source);
        put(source, bytes);
        if (source == "big.sna")
            fs::resize_file(source, 5ull << 30);  // Past 2 GiB; sparse, it takes no disk space.
        expect_success(driver(arguments));
        EXPECT_EQ(get(destination), bytes_of(card));
    }
}

}  // namespace
}  // namespace mirva::testing
