// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

#include "screen/options.h"

namespace mirva::cli {

/// What a run does: the job of its files, or one of the two texts it prints and stops.
enum class Action : std::uint8_t { job, help, version };

/// Which viewer shows a source when there is no destination.
enum class Viewer : std::uint8_t {
    automatic,  // A window or the console's screen where one opens, else the terminal.
    terminal,   // --terminal: the terminal, even where a window would open.
};

struct Request;

/// One option of the command line. Short options ("-b") are matched in any letter case; long
/// ones ("--name", "--name=value") as written.
struct OptionRow {
    std::string_view name;
    std::string_view value_name;  // Empty for an option without a value.
    std::string_view help;        // One line of --help, in Spanish.
    Action action = Action::job;
    /// Sets the option in the request from its value (empty for an option without one); false
    /// when the value is not one the option takes. Null for --help and --version.
    bool (*set)(Request& request, std::string_view value) = nullptr;
};

/// Every option, in the order --help lists them.
std::span<const OptionRow> option_table();

/// Returns the row of the option named name (without its value), or null.
const OptionRow* find_option(std::string_view name);

}  // namespace mirva::cli
