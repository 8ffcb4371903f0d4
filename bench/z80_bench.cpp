// SPDX-License-Identifier: GPL-3.0-or-later
// The Z80 core's speed: zexdoc in the CP/M of the tests, for a fixed number of T-states, in
// T-states per second of processor time (a 3.5 MHz Spectrum runs 3.5 million).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/cpm_stub.h"

namespace {

constexpr std::uint64_t TSTATES_PER_RUN = 200'000'000;

void zexdoc(benchmark::State& state) {
    std::ifstream in(MIRVA_ZEXDOC, std::ios::binary);
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    if (program.empty()) {
        state.SkipWithError("zexdoc.com not found");
        return;
    }
    double tstates = 0;
    for (auto _ : state) {
        const auto run = mirva::testing::run_cpm_program(program, TSTATES_PER_RUN);
        benchmark::DoNotOptimize(run.output.data());
        tstates += static_cast<double>(run.tstates);
    }
    state.counters["tstates_per_second"] = benchmark::Counter(tstates, benchmark::Counter::kIsRate);
}
BENCHMARK(zexdoc)->Unit(benchmark::kMillisecond);

}  // namespace
