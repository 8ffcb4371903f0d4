// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "containers/pzx.h"
#include "fuzz_target.h"

// Each input is read from memory as a PZX file for its screen; try_input aborts only on an
// internal error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    fuzz::try_input([&] { (void)containers::read_pzx_screen(source, "fuzz"); });
    return 0;
}
