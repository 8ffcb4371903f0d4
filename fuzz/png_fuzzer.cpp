// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "base/byte_source.h"
#include "fuzz_target.h"
#include "pictures/png_reader.h"

// Each input is read whole from memory as one PNG picture, with no palette passed, unlike the GIF
// and PCX targets.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    fuzz::try_input([&] { (void)pictures::read_png_picture(source); });
    return 0;
}
