// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SDL's headers give only the types and the function signatures: the library is opened with
// dlopen when a viewer runs, so a conversion never loads it and the program does not link it.
#if MIRVA_WITH_SDL
#include <SDL2/SDL.h>

#include <optional>

#include "base/shared_library.h"

namespace mirva::display {

/// The SDL functions the display uses, found in the library at run time: where the library or
/// one of them is missing, library.complete() is false and that function null.
struct SdlLibrary {
    explicit SdlLibrary(const char* name) : library(base::SharedLibrary::if_present(name)) {}

    base::SharedLibrary library;
    base::LibraryFunction<decltype(&SDL_Init)> init{library, "SDL_Init"};
    base::LibraryFunction<decltype(&SDL_Quit)> quit{library, "SDL_Quit"};
    base::LibraryFunction<decltype(&SDL_GetCurrentVideoDriver)> current_video_driver{
        library, "SDL_GetCurrentVideoDriver"};
    base::LibraryFunction<decltype(&SDL_SetHint)> set_hint{library, "SDL_SetHint"};
    base::LibraryFunction<decltype(&SDL_GetDisplayUsableBounds)> display_usable_bounds{
        library, "SDL_GetDisplayUsableBounds"};
    base::LibraryFunction<decltype(&SDL_CreateWindow)> create_window{library, "SDL_CreateWindow"};
    base::LibraryFunction<decltype(&SDL_DestroyWindow)> destroy_window{library,
                                                                       "SDL_DestroyWindow"};
    base::LibraryFunction<decltype(&SDL_CreateRenderer)> create_renderer{library,
                                                                         "SDL_CreateRenderer"};
    base::LibraryFunction<decltype(&SDL_DestroyRenderer)> destroy_renderer{library,
                                                                           "SDL_DestroyRenderer"};
    base::LibraryFunction<decltype(&SDL_GetRendererOutputSize)> renderer_output_size{
        library, "SDL_GetRendererOutputSize"};
    base::LibraryFunction<decltype(&SDL_CreateTexture)> create_texture{library,
                                                                       "SDL_CreateTexture"};
    base::LibraryFunction<decltype(&SDL_DestroyTexture)> destroy_texture{library,
                                                                         "SDL_DestroyTexture"};
    base::LibraryFunction<decltype(&SDL_UpdateTexture)> update_texture{library,
                                                                       "SDL_UpdateTexture"};
    base::LibraryFunction<decltype(&SDL_SetRenderDrawColor)> set_render_draw_color{
        library, "SDL_SetRenderDrawColor"};
    base::LibraryFunction<decltype(&SDL_RenderClear)> render_clear{library, "SDL_RenderClear"};
    base::LibraryFunction<decltype(&SDL_RenderCopy)> render_copy{library, "SDL_RenderCopy"};
    base::LibraryFunction<decltype(&SDL_RenderPresent)> render_present{library,
                                                                       "SDL_RenderPresent"};
    base::LibraryFunction<decltype(&SDL_ShowCursor)> show_cursor{library, "SDL_ShowCursor"};
    base::LibraryFunction<decltype(&SDL_PollEvent)> poll_event{library, "SDL_PollEvent"};
    base::LibraryFunction<decltype(&SDL_WaitEventTimeout)> wait_event_timeout{
        library, "SDL_WaitEventTimeout"};
    base::LibraryFunction<decltype(&SDL_GetTicks64)> ticks{library, "SDL_GetTicks64"};
};

/// Opens the SDL library of that name and finds the functions the display uses; fails with
/// "No se puede iniciar el modo grafico" when the library or a function is missing.
SdlLibrary load_sdl(const char* name);

/// The same, or nothing when the library or a function is missing.
std::optional<SdlLibrary> find_sdl(const char* name);

}  // namespace mirva::display

#endif
