// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/turbojpeg_library.h"

namespace mirva::pictures {

// Built once on the first call; concurrent first calls wait for that construction.
const TurboJpegLibrary& turbojpeg_library() {
    static const TurboJpegLibrary turbojpeg;
    return turbojpeg;
}

}  // namespace mirva::pictures
