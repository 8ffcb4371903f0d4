// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/chafa_library.h"

#if MIRVA_WITH_TERMINAL

#include "base/library.h"

namespace mirva::display {

// Looks each function up by its exported name, in the chafa library or, for g_string_free, in
// GLib, and stores it in the matching member of a ChafaLibrary, which is then returned.
ChafaLibrary load_chafa() {
    // Chafa 1.12 (Debian 12) has every function here; an older one counts as missing.
    base::SharedLibrary chafa(CHAFA_LIBRARY);
    base::SharedLibrary glib(GLIB_LIBRARY);
    ChafaLibrary library;
    // The member is taken by reference and its own type is passed to symbol, so each lookup is
    // typed by the field it fills; a name string and a field must therefore refer to the same
    // chafa function.
    auto find = [](const base::SharedLibrary& from, const char* name, auto& function) {
        function = from.symbol<std::remove_reference_t<decltype(function)>>(name);
    };
    find(chafa, "chafa_set_n_threads", library.set_n_threads);
    find(chafa, "chafa_term_db_get_default", library.term_db_get_default);
    find(chafa, "chafa_term_db_detect", library.term_db_detect);
    find(chafa, "chafa_term_info_have_seq", library.term_info_have_seq);
    find(chafa, "chafa_term_info_unref", library.term_info_unref);
    find(chafa, "chafa_symbol_map_new", library.symbol_map_new);
    find(chafa, "chafa_symbol_map_add_by_tags", library.symbol_map_add_by_tags);
    find(chafa, "chafa_symbol_map_unref", library.symbol_map_unref);
    find(chafa, "chafa_canvas_config_new", library.canvas_config_new);
    find(chafa, "chafa_canvas_config_unref", library.canvas_config_unref);
    find(chafa, "chafa_canvas_config_set_geometry", library.canvas_config_set_geometry);
    find(chafa, "chafa_canvas_config_set_cell_geometry", library.canvas_config_set_cell_geometry);
    find(chafa, "chafa_canvas_config_set_canvas_mode", library.canvas_config_set_canvas_mode);
    find(chafa, "chafa_canvas_config_set_pixel_mode", library.canvas_config_set_pixel_mode);
    find(chafa, "chafa_canvas_config_set_symbol_map", library.canvas_config_set_symbol_map);
    // The lookup goes by the string, so the field can keep a shorter name than the exported
    // "_enabled" one.
    find(chafa, "chafa_canvas_config_set_preprocessing_enabled",
         library.canvas_config_set_preprocessing);
    find(chafa, "chafa_canvas_config_set_work_factor", library.canvas_config_set_work_factor);
    find(chafa, "chafa_canvas_new", library.canvas_new);
    find(chafa, "chafa_canvas_unref", library.canvas_unref);
    find(chafa, "chafa_canvas_draw_all_pixels", library.canvas_draw_all_pixels);
    find(chafa, "chafa_canvas_print", library.canvas_print);
    // This one function comes from GLib rather than chafa: it frees the GLib string that
    // canvas_print returns its text in.
    find(glib, "g_string_free", library.string_free);
    return library;
}

}  // namespace mirva::display

#endif
