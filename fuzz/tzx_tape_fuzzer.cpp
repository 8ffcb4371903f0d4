// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "base/failure.h"
#include "containers/tzx.h"
#include "play_tape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    try {
        const machine::Tape tape = containers::read_tzx_tape(source, "fuzz");
        fuzz::play_tape(tape, size % 2 == 0);
    } catch (const base::Failure&) {
    }  // Rejection is fine; anything else escaping is a bug.
    return 0;
}
