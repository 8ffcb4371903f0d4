// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/spng_library.h"

namespace mirva::pictures {

// A function-local static: built on the first call, then shared by every later call.
const SpngLibrary& spng_library() {
    static const SpngLibrary spng;
    return spng;
}

}  // namespace mirva::pictures
