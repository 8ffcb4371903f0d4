// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_card.h"

namespace mirva::testing {

/// A fresh directory with the test card at hand, and shorthands for the files in it.
class FolderTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    screen::ScreenImage card = make_test_card();

    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        write_file(dir / name, bytes);
    }
    std::vector<std::uint8_t> get(const std::string& name) { return read_file(dir / name); }
    /// True when anything stands at the name, a dangling link included.
    bool exists(const std::string& name) {
        struct stat status {};
        return ::lstat((dir / name).c_str(), &status) == 0;
    }
};

}  // namespace mirva::testing
