// SPDX-License-Identifier: GPL-3.0-or-later
// zexdoc and zexall run in a few-line CP/M and report no group in error. Each takes tens of
// billions of T-states, tens of seconds even in an optimised build: they run only there.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cpm_stub.h"

namespace mirva::machine {
namespace {

constexpr std::uint64_t ZEX_TSTATE_LIMIT = 100'000'000'000;

std::string run_exerciser(const char* name) {
    std::ifstream in(std::string(MIRVA_TEST_DATA "/zex/") + name, std::ios::binary);
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    EXPECT_EQ(program.size(), 8704u);
    const testing::CpmRun run = testing::run_cpm_program(program, ZEX_TSTATE_LIMIT);
    EXPECT_TRUE(run.finished) << "still running after " << run.tstates << " T-states";
    return run.output;
}

bool too_slow_here() {
#if MIRVA_SANITIZED || !defined(__OPTIMIZE__)
    return true;
#else
    return false;
#endif
}

TEST(Z80Exercisers, ZexdocFindsNoError) {
    if (too_slow_here())
        GTEST_SKIP() << "zexdoc runs only in optimised builds without sanitizers";
    const std::string output = run_exerciser("zexdoc.com");
    EXPECT_NE(output.find("Tests complete"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

TEST(Z80Exercisers, ZexallFindsNoError) {
    if (too_slow_here())
        GTEST_SKIP() << "zexall runs only in optimised builds without sanitizers";
    const std::string output = run_exerciser("zexall.com");
    EXPECT_NE(output.find("Tests complete"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

}  // namespace
}  // namespace mirva::machine
