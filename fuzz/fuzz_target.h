// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How every fuzz target treats a Failure: bad input refused is fine, but "Error interno", a
// broken invariant of the program, stops the run as a crash does, so that fuzzing finds it.
#include <cstdlib>

#include "base/failure.h"

namespace mirva::fuzz {

/// Runs read; returns when it succeeds or refuses its input, aborts on an internal error.
template <typename Read>
void try_input(Read read) {
    try {
        read();
    } catch (const base::Failure& failure) {
        if (failure.message() == base::MSG_INTERNAL)
            std::abort();
    }
}

}  // namespace mirva::fuzz
