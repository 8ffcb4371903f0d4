// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "containers/tzx.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    fuzz::try_input([&] {
        // Declared inside the lambda, so each run starts the border at zero; the screen and the
        // border are both dropped.
        std::uint8_t border_colour = 0;
        (void)containers::read_tzx_screen(source, "fuzz", border_colour);
    });
    return 0;
}
