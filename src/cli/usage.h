// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace mirva::cli {

/// The version text shown in the usage banner.
inline constexpr std::string_view PROGRAM_VERSION = "2.2a LiNUX i386 SVGAlib";

inline constexpr std::string_view USAGE_BANNER =
    "Visor de pantallas de Spectrum MIRVA v%s\n"
    "Por Ulvaren\n"
    "\n"
    "SINTAXIS: mirva <parametros> <origen> <destino>\n"
    "\n"
    "Parametros validos:\n"
    "\t\t   -b  -> Ver la pantalla en blanco y negro\n"
    "\t\t   -i  -> Ver la pantalla en modo inverso";

/// Throws the usage banner with the version text; where messages are translated, "mirva: missing
/// source file" and the pointer to --help instead.
[[noreturn]] void usage();

/// Throws the usage banner with the version text; where messages are translated, problem (a
/// message of base/usage_messages.h) about argument and the pointer to --help instead.
[[noreturn]] void usage(std::string_view problem, std::string_view argument);

}  // namespace mirva::cli
