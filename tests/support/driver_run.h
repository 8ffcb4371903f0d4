// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/folder_test.h"

namespace mirva::testing {

/// What one call of the driver gave, as the program would have reported it.
struct DriverResult {
    int exit_status = 0;
    std::string standard_output;  // What --help, --version and --info printed.
    std::string standard_error;   // The message line, line feed included, after a failure.
};

/// Calls cli::run with the arguments as main does, catching a Failure (and running out of
/// memory) into status 1 and its message line, and capturing what it prints; a display, if one
/// is asked for, cannot be opened. Fails the test when the call leaves the working directory,
/// the locale or the environment changed.
DriverResult run_driver(const std::vector<std::string>& arguments);

/// A fresh directory that is the working directory while the case runs, so that names are
/// given as a user gives them, with the test card at hand; the former working directory comes
/// back after the case.
class DriverTest : public FolderTest {
protected:
    DriverTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
    }
    ~DriverTest() override { std::filesystem::current_path(previous_); }

    DriverResult driver(const std::vector<std::string>& arguments) { return run_driver(arguments); }

private:
    std::filesystem::path previous_;
};

}  // namespace mirva::testing
