// SPDX-License-Identifier: GPL-3.0-or-later
#include <cassert>
#include <cstdint>

#include "containers/z80.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    std::uint8_t border = 0;
    fuzz::try_input([&] {
        (void)containers::read_z80_screen(source, "fuzz.z80", border);
        // An accepted snapshot must leave the border in 0..7; the assert works only without NDEBUG
        // and then aborts like an internal error.
        assert(border <= 7);
    });
    return 0;
}
