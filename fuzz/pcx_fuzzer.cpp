// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "fuzz_target.h"
#include "pictures/pcx.h"

// Each input is read whole from memory as one PCX picture.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    // A zeroed palette for each input, handed to the reader and dropped after the run.
    screen::Palette palette{};
    fuzz::try_input([&] { (void)pictures::read_pcx_picture(source, palette); });
    return 0;
}
