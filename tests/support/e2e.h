// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "support/folder_test.h"
#include "support/program_checks.h"
#include "support/run_program.h"

namespace mirva::testing {

/// Runs the built mirva in directory with the arguments.
inline RunResult run_mirva(const TemporaryDirectory& directory,
                           const std::vector<std::string>& arguments,
                           const RunOptions& options = {}) {
    return run_program(MIRVA_BINARY, arguments, directory.path(), options);
}

/// A fresh directory with the test card at hand, and a shorthand to run mirva in it.
class MirvaTest : public FolderTest {
protected:
    RunResult mirva(const std::vector<std::string>& arguments) { return run_mirva(dir, arguments); }
};

}  // namespace mirva::testing
