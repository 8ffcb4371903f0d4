// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/driver_run.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <new>
#include <set>

#include "base/failure.h"
#include "base/messages.h"
#include "cli/driver.h"

extern char** environ;

namespace mirva::testing {

namespace {

// What a call of the driver must leave as it found it: another case run in the same process
// would otherwise see it.
struct ProcessState {
    std::filesystem::path working_directory;
    std::string locale;
    std::set<std::string> environment;

    static ProcessState now() {
        ProcessState state{std::filesystem::current_path(), std::setlocale(LC_ALL, nullptr), {}};
        for (char** variable = environ; *variable != nullptr; ++variable)
            state.environment.insert(*variable);
        return state;
    }
    bool operator==(const ProcessState&) const = default;
};

}  // namespace

DriverResult run_driver(const std::vector<std::string>& arguments) {
    // The test program stands away from the ROMs that a load needs: they are named.
    (void)setenv("MIRVA_ROMS", MIRVA_ROMS_DIR, 0);
    // The user's locale is taken once per process, on the first message; taken here first, it
    // is no change a call makes.
    base::use_user_language();
    const ProcessState before = ProcessState::now();
    auto no_display = [](cli::Viewer) -> std::unique_ptr<display::Display> {
        base::error(base::MSG_NO_GRAPHICS);
    };
    DriverResult result;
    ::testing::internal::CaptureStdout();
    try {
        result.exit_status = cli::run(arguments, no_display);
    } catch (const base::Failure& failure) {
        result = {1, "", std::string(failure.what()) + "\n"};
    } catch (const std::bad_alloc&) {
        result = {1, "", std::string(base::MSG_NO_MEMORY) + "\n"};
    }
    result.standard_output = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ProcessState::now() == before)
        << "the driver changed the working directory, the locale or the environment";
    return result;
}

}  // namespace mirva::testing
