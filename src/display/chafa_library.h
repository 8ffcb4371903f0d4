// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Chafa's headers give only the types and the function signatures: the library is opened when
// the terminal viewer runs, so nothing else loads it and the program does not link it.
#if MIRVA_WITH_TERMINAL
#include <chafa.h>

#include "base/shared_library.h"

namespace mirva::display {

/// The library the terminal viewer draws with, and the GLib it returns its text in.
inline constexpr const char* CHAFA_LIBRARY = "libchafa.so.0";
inline constexpr const char* GLIB_LIBRARY = "libglib-2.0.so.0";

/// The chafa and GLib functions the terminal viewer uses, found at run time. Made, it opens
/// CHAFA_LIBRARY and GLIB_LIBRARY and finds the functions; fails with "No se encuentra la
/// biblioteca %s" when a library or a function is missing (chafa 1.12, Debian 12's, has them all;
/// an older one counts as missing).
struct ChafaLibrary {
    base::SharedLibrary chafa{CHAFA_LIBRARY};
    base::SharedLibrary glib{GLIB_LIBRARY};
    base::LibraryFunction<decltype(&chafa_set_n_threads)> set_n_threads{chafa,
                                                                        "chafa_set_n_threads"};
    base::LibraryFunction<decltype(&chafa_term_db_get_default)> term_db_get_default{
        chafa, "chafa_term_db_get_default"};
    base::LibraryFunction<decltype(&chafa_term_db_detect)> term_db_detect{chafa,
                                                                          "chafa_term_db_detect"};
    base::LibraryFunction<decltype(&chafa_term_info_have_seq)> term_info_have_seq{
        chafa, "chafa_term_info_have_seq"};
    base::LibraryFunction<decltype(&chafa_term_info_unref)> term_info_unref{
        chafa, "chafa_term_info_unref"};
    base::LibraryFunction<decltype(&chafa_symbol_map_new)> symbol_map_new{chafa,
                                                                          "chafa_symbol_map_new"};
    base::LibraryFunction<decltype(&chafa_symbol_map_add_by_tags)> symbol_map_add_by_tags{
        chafa, "chafa_symbol_map_add_by_tags"};
    base::LibraryFunction<decltype(&chafa_symbol_map_unref)> symbol_map_unref{
        chafa, "chafa_symbol_map_unref"};
    base::LibraryFunction<decltype(&chafa_canvas_config_new)> canvas_config_new{
        chafa, "chafa_canvas_config_new"};
    base::LibraryFunction<decltype(&chafa_canvas_config_unref)> canvas_config_unref{
        chafa, "chafa_canvas_config_unref"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_geometry)> canvas_config_set_geometry{
        chafa, "chafa_canvas_config_set_geometry"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_cell_geometry)>
        canvas_config_set_cell_geometry{chafa, "chafa_canvas_config_set_cell_geometry"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_canvas_mode)>
        canvas_config_set_canvas_mode{chafa, "chafa_canvas_config_set_canvas_mode"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_pixel_mode)>
        canvas_config_set_pixel_mode{chafa, "chafa_canvas_config_set_pixel_mode"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_symbol_map)>
        canvas_config_set_symbol_map{chafa, "chafa_canvas_config_set_symbol_map"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_preprocessing_enabled)>
        canvas_config_set_preprocessing{chafa, "chafa_canvas_config_set_preprocessing_enabled"};
    base::LibraryFunction<decltype(&chafa_canvas_config_set_work_factor)>
        canvas_config_set_work_factor{chafa, "chafa_canvas_config_set_work_factor"};
    base::LibraryFunction<decltype(&chafa_canvas_new)> canvas_new{chafa, "chafa_canvas_new"};
    base::LibraryFunction<decltype(&chafa_canvas_unref)> canvas_unref{chafa, "chafa_canvas_unref"};
    base::LibraryFunction<decltype(&chafa_canvas_draw_all_pixels)> canvas_draw_all_pixels{
        chafa, "chafa_canvas_draw_all_pixels"};
    base::LibraryFunction<decltype(&chafa_canvas_print)> canvas_print{chafa, "chafa_canvas_print"};
    base::LibraryFunction<decltype(&g_string_free)> string_free{glib, "g_string_free"};
};

}  // namespace mirva::display

#endif
