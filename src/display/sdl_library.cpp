// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/sdl_library.h"

#if MIRVA_WITH_SDL

#include "base/failure.h"

namespace mirva::display {

// Wraps find_sdl, turning a missing library or function into the program's no-graphics failure
// rather than an empty result.
SdlLibrary load_sdl(const char* name) {
    std::optional<SdlLibrary> sdl = find_sdl(name);
    if (!sdl)
        base::error(base::MSG_NO_GRAPHICS);
    return *sdl;
}

std::optional<SdlLibrary> find_sdl(const char* name) {
    SdlLibrary sdl(name);
    // One missing function is enough to refuse the whole library.
    if (!sdl.library.complete())
        return std::nullopt;
    return sdl;
}

}  // namespace mirva::display

#endif
