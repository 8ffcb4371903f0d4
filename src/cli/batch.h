// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <span>
#include <string>

#include "cli/arguments.h"

namespace mirva::cli {

/// The destination of source in a run over many sources: SOURCE.KIND beside it, or NAME.KIND in
/// the --into folder (NAME the source's name without its folders).
std::string batch_destination(const Request& request, const std::string& source);

/// Runs one source's job for its arguments (the run's options, the source, the destination).
using BatchJob = std::function<void(std::span<const std::string> arguments)>;

/// Converts every source of a --to request in turn, each as a job of its own with the same
/// options. A destination that exists is passed over; a source that fails is reported on
/// standard error in one line, "SOURCE: message", and the others go on. Returns 1 when any
/// failed, else 0.
int run_batch(const Request& request, const BatchJob& run_job);

}  // namespace mirva::cli
