// SPDX-License-Identifier: GPL-3.0-or-later
// --info as a script sees it: the report on standard output alone, status 0; JSON that a JSON
// parser takes whatever bytes the names hold; a source that cannot be read fails as always.
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/tap_file.h"

namespace mirva::testing {
namespace {

using InfoRun = MirvaTest;

TEST_F(InfoRun, WritesTheReportOnStandardOutputAndJsonThatParses) {
    // A name with a quote, a backslash, a control character and a byte that is not UTF-8.
    const std::string name = std::string("od\"d\\\x1B") + '\xFF' + ".tap";
    put(name, screen_tape(card));
    RunResult text = mirva({"--info", name});
    EXPECT_EQ(text.exit_status, 0);
    EXPECT_EQ(text.standard_error, "");
    EXPECT_EQ(text.standard_output.substr(0, text.standard_output.find('\n')),
              "source: od\"d\\??.tap");

    RunResult json = mirva({"--info=json", name});
    EXPECT_EQ(json.exit_status, 0);
    EXPECT_EQ(json.standard_error, "");
    put("report.json", bytes_of(json.standard_output));
    RunOptions from_report;
    from_report.input_path = (dir / "report.json").string();
    RunResult parsed = run_program(
        "/usr/bin/python3",
        {"-c", "import json, sys; r = json.load(sys.stdin); print(r['source'], r['block_number'])"},
        dir.path(), from_report);
    EXPECT_EQ(parsed.exit_status, 0) << parsed.standard_error;
    EXPECT_EQ(parsed.standard_output, "od\"d\\??.tap 2\n");
}

TEST_F(InfoRun, FailsWithTheUsualMessageAndPrintsNothing) {
    put("empty.tap", {});
    expect_message(mirva({"--info=json", "empty.tap"}), "EL TAP no tiene ninguna pantalla");
    expect_message(mirva({"--info", "missing.sna"}), "Error abriendo el fichero missing.sna");
    // What --info reports is one source: a second file is refused with the usage banner.
    RunResult extra = mirva({"--info", "empty.tap", "out.png"});
    EXPECT_EQ(extra.exit_status, 1);
    EXPECT_EQ(extra.standard_output, "");
    EXPECT_NE(extra.standard_error.find("SINTAXIS"), std::string::npos);
}

}  // namespace
}  // namespace mirva::testing
