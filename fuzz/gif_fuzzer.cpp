// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "base/byte_source.h"
#include "fuzz_target.h"
#include "pictures/gif_reader.h"

// Each input is read whole from memory as one GIF picture.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    base::MemorySource source({data, size});
    // The palette starts zeroed for each input, is handed to the reader, and is dropped after the
    // run.
    screen::Palette palette{};
    fuzz::try_input([&] { (void)pictures::read_gif_picture(source, palette); });
    return 0;
}
