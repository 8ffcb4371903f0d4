// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TurboJPEG's header gives only the types and the function signatures: the library is opened at
// run time when a JPEG source is read, so no other job loads it and the program does not link
// it.
#include <turbojpeg.h>

#include "base/shared_library.h"

namespace mirva::pictures {

/// The file name of the JPEG library opened at run time.
inline constexpr const char* TURBOJPEG_LIBRARY_NAME = "libturbojpeg.so.0";

/// The TurboJPEG functions the JPEG reader uses, found in the library at run time.
struct TurboJpegLibrary {
    /// Opens the library of that name and finds the functions; fails with "No se encuentra la
    /// biblioteca %s" and the name when the library or one of them is missing.
    explicit TurboJpegLibrary(const char* name = TURBOJPEG_LIBRARY_NAME) : library(name) {}

    base::SharedLibrary library;
    base::LibraryFunction<decltype(&tjInitDecompress)> init_decompress{library, "tjInitDecompress"};
    base::LibraryFunction<decltype(&tjDestroy)> destroy{library, "tjDestroy"};
    base::LibraryFunction<decltype(&tjDecompressHeader3)> decompress_header{library,
                                                                            "tjDecompressHeader3"};
    base::LibraryFunction<decltype(&tjDecompress2)> decompress{library, "tjDecompress2"};
    base::LibraryFunction<decltype(&tjGetErrorCode)> error_code{library, "tjGetErrorCode"};
};

/// Returns the functions of TURBOJPEG_LIBRARY_NAME, opening it on first use; fails as
/// TurboJpegLibrary.
const TurboJpegLibrary& turbojpeg_library();

}  // namespace mirva::pictures
