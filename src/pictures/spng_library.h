// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libspng's header gives only the types and the function signatures: the library is opened at
// run time when a PNG source is read, so no other job loads it and the program does not link it.
#include <spng.h>

#include "base/shared_library.h"

namespace mirva::pictures {

/// The file name of the PNG library opened at run time.
inline constexpr const char* SPNG_LIBRARY_NAME = "libspng.so.0";

/// The libspng functions the PNG reader uses, found in the library at run time.
struct SpngLibrary {
    /// Opens the library of that name and finds the functions; fails with "No se encuentra la
    /// biblioteca %s" and the name when the library or one of them is missing.
    explicit SpngLibrary(const char* name = SPNG_LIBRARY_NAME) : library(name) {}

    base::SharedLibrary library;
    base::LibraryFunction<decltype(&spng_ctx_new)> ctx_new{library, "spng_ctx_new"};
    base::LibraryFunction<decltype(&spng_ctx_free)> ctx_free{library, "spng_ctx_free"};
    base::LibraryFunction<decltype(&spng_set_png_stream)> set_png_stream{library,
                                                                         "spng_set_png_stream"};
    base::LibraryFunction<decltype(&spng_set_chunk_limits)> set_chunk_limits{
        library, "spng_set_chunk_limits"};
    base::LibraryFunction<decltype(&spng_get_ihdr)> get_ihdr{library, "spng_get_ihdr"};
    base::LibraryFunction<decltype(&spng_get_plte)> get_plte{library, "spng_get_plte"};
    base::LibraryFunction<decltype(&spng_get_trns)> get_trns{library, "spng_get_trns"};
    base::LibraryFunction<decltype(&spng_decode_image)> decode_image{library, "spng_decode_image"};
    base::LibraryFunction<decltype(&spng_get_row_info)> get_row_info{library, "spng_get_row_info"};
    base::LibraryFunction<decltype(&spng_decode_row)> decode_row{library, "spng_decode_row"};
    base::LibraryFunction<decltype(&spng_decode_chunks)> decode_chunks{library,
                                                                       "spng_decode_chunks"};
};

/// Returns the functions of SPNG_LIBRARY_NAME, opening it on first use; fails as SpngLibrary.
const SpngLibrary& spng_library();

}  // namespace mirva::pictures
