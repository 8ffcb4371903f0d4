// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <array>
#include <utility>

#include "base/ascii.h"
#include "cli/arguments.h"

namespace mirva::cli {

namespace {

// A whole number from 1 to MAX_SCALE, written with one digit and nothing else.
bool set_scale(Request& request, std::string_view value) {
    // The range is checked on the character itself, from '1' up to the digit '0' + MAX_SCALE, so
    // only one digit is taken. A value such as "10", "+3" or an empty one fails on its length
    // before any digit is looked at.
    if (value.size() != 1 || value[0] < '1' || value[0] > '0' + screen::MAX_SCALE)
        return false;
    // Subtracting '0' turns the digit into its value, so "5" sets a scale of 5.
    request.options.scale = value[0] - '0';
    return true;
}

// A whole number from MIN_THUMBNAIL_SIDE to MAX_THUMBNAIL_SIDE, in decimal digits alone.
bool set_thumbnail(Request& request, std::string_view value) {
    // A leading zero or a fifth digit is refused before parsing, so "0512" is not taken as 512,
    // and the sum below stays at most 9999 and cannot overflow an int.
    if (value.empty() || value.size() > 4 || value[0] == '0')
        return false;
    int side = 0;
    for (char digit : value) {
        if (digit < '0' || digit > '9')
            return false;
        // The decimal value builds one digit at a time; "256" gives 2, then 25, then 256.
        side = side * 10 + (digit - '0');
    }
    // The range is checked only after the whole value is parsed, so a four-digit value above the
    // maximum is refused here.
    if (side < screen::MIN_THUMBNAIL_SIDE || side > screen::MAX_THUMBNAIL_SIDE)
        return false;
    request.options.thumbnail = side;
    return true;
}

bool set_dither(Request& request, std::string_view value) {
    // Names must match exactly and in lower case; "Floyd", an empty value or any other word
    // returns false and leaves the dither as it was.
    constexpr std::array<std::pair<std::string_view, screen::Dither>, 4> modes{{
        {"none", screen::Dither::none},
        {"floyd", screen::Dither::floyd},
        {"atkinson", screen::Dither::atkinson},
        {"ordered", screen::Dither::ordered},
    }};
    for (const auto& [name, mode] : modes) {
        if (value == name) {
            request.options.dither = mode;
            return true;
        }
    }
    return false;
}

// An option without a value that sets one field of the options.
template <auto Field, auto Value = true>
bool set_field(Request& request, std::string_view /*value*/) {
    // Field is a pointer to a member of screen::Options, and Value is true unless given, so
    // set_field<&screen::Options::bw> sets options.bw to true; the value text is ignored.
    request.options.*Field = Value;
    return true;
}

// --terminal, which chooses the viewer.
bool set_terminal(Request& request, std::string_view /*value*/) {
    // This sets the request's viewer, not a field of its options.
    request.viewer = Viewer::terminal;
    return true;
}

// The row order is the order --help prints. The --help and --version rows have no setter, so only
// their action is used.
const std::array<OptionRow, 12> OPTIONS{{
    {"-b", "", "blanco y negro: tinta blanca brillante sobre papel negro, o grises", Action::job,
     set_field<&screen::Options::bw>},
    {"-i", "", "inverso: tinta y papel cambiados, o cada color invertido", Action::job,
     set_field<&screen::Options::inverse>},
    {"--scale", "N", "cada pixel como NxN en la imagen escrita (N de 1 a 8)", Action::job,
     set_scale},
    {"--border", "", "la imagen escrita lleva el borde (320x240 antes de escalar)", Action::job,
     set_field<&screen::Options::border>},
    {"--flash", "", "la imagen escrita alterna las fases del parpadeo (GIF y PNG)", Action::job,
     set_field<&screen::Options::flash>},
    {"--resize", "", "reduce a 256x192 las imagenes GIF y PCX mayores", Action::job,
     set_field<&screen::Options::resize>},
    {"--dither", "MODO", "tramado al hacer una pantalla: none, floyd, atkinson u ordered",
     Action::job, set_dither},
    {"--load", "",
     "carga la cinta en un Spectrum aunque tenga un bloque de pantalla; sin DESTINO, muestra la "
     "carga",
     Action::job, set_field<&screen::Options::load>},
    {"--thumbnail", "N", "miniatura PNG con borde de N pixeles de lado como mucho (1 a 4096)",
     Action::job, set_thumbnail},
    {"--terminal", "", "muestra ORIGEN en el terminal aunque se pueda abrir una ventana",
     Action::job, set_terminal},
    {"--help", "", "muestra esta ayuda y termina", Action::help, nullptr},
    {"--version", "", "muestra la version y termina", Action::version, nullptr},
}};

}  // namespace

std::span<const OptionRow> option_table() {
    return OPTIONS;
}

// Rows are scanned in table order, and the first one whose name matches is returned.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : OPTIONS) {
        bool is_long = row.name.starts_with("--");
        // Long names must match as written, so "--Scale" is not found. Short names ignore ASCII
        // case, so "-B" finds the "-b" row.
        if (is_long ? name == row.name : base::equal_ignoring_ascii_case(name, row.name))
            return &row;
    }
    return nullptr;
}

}  // namespace mirva::cli
