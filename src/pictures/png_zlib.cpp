// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/png_zlib.h"

#include <libdeflate.h>

#include <array>
#include <memory>

#include "base/failure.h"

namespace mirva::pictures {

namespace {

// Returns a compressor to libdeflate when this thread's table of compressors is destroyed at
// thread exit.
struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// Returns this thread's compressor for level, made on the first request; the 13 slots cover levels
// 0 to 12 and any other level fails base::require. A failed allocation leaves the slot empty and
// ends in base::error.
libdeflate_compressor& compressor_of(int level) {
    thread_local std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, 13> made;
    base::require(level >= 0 && level < static_cast<int>(made.size()));
    auto& compressor = made[static_cast<std::size_t>(level)];
    if (compressor == nullptr)
        compressor.reset(libdeflate_alloc_compressor(level));
    if (compressor == nullptr)
        base::error(base::MSG_NO_MEMORY);
    return *compressor;
}

}  // namespace

void append_zlib(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> raw, int level) {
    libdeflate_compressor& compressor = compressor_of(level);
    const std::size_t start = file.size();
    // Grows file by libdeflate's worst-case size for raw, so the stream is written in place after
    // the bytes already there.
    file.resize(start + libdeflate_zlib_compress_bound(&compressor, raw.size()));
    const std::size_t written = libdeflate_zlib_compress(&compressor, raw.data(), raw.size(),
                                                         file.data() + start, file.size() - start);
    // The bound promises room for any input; anything else is our bug.
    base::require(written != 0);
    // Drops the unused tail of that room.
    file.resize(start + written);
}

}  // namespace mirva::pictures
