// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace mirva::base {

// What is wrong with the command line, said in place of the usage banner where messages are
// translated (the banner stands in the C and POSIX locales and in Spanish ones). A "%s" is
// replaced by the argument.
inline constexpr std::string_view MSG_UNKNOWN_OPTION = "mirva: opcion desconocida '%s'";
inline constexpr std::string_view MSG_BAD_OPTION_VALUE = "mirva: valor no valido en '%s'";
inline constexpr std::string_view MSG_MISSING_VALUE = "mirva: la opcion '%s' necesita un valor";
inline constexpr std::string_view MSG_UNEXPECTED_VALUE = "mirva: la opcion '%s' no lleva valor";
inline constexpr std::string_view MSG_REPEATED_OPTION = "mirva: opcion repetida '%s'";
inline constexpr std::string_view MSG_UNKNOWN_KIND = "mirva: tipo de fichero desconocido '%s'";
inline constexpr std::string_view MSG_NOT_READ_KIND = "mirva: no se lee un fichero como '%s'";
inline constexpr std::string_view MSG_EXTRA_FILE = "mirva: fichero de mas '%s'";
inline constexpr std::string_view MSG_INTO_WITHOUT_TO = "mirva: '%s' sin --to";
inline constexpr std::string_view MSG_INFO_WITH_TO = "mirva: '%s' no va con --to";
inline constexpr std::string_view MSG_MISSING_SOURCE = "mirva: falta el fichero de origen";
/// The second line of each of them.
inline constexpr std::string_view MSG_TRY_HELP = "Prueba 'mirva --help'.";

}  // namespace mirva::base
