// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <span>

#include "pictures/jpeg_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    // Never fails; the estimate it leads to must not wrap either.
    const auto layout = pictures::decode_jpeg_layout({data, size});
    (void)pictures::jpeg_coefficient_bytes(layout, 16384, 4096);
    return 0;
}
