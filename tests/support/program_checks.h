// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirva::testing {

// The usage banner, byte for byte, as the C and Spanish locales print it.
inline const std::string USAGE_BANNER =
    "Visor de pantallas de Spectrum MIRVA v2.2a LiNUX i386 SVGAlib\n"
    "Por Ulvaren\n"
    "\n"
    "SINTAXIS: mirva <parametros> <origen> <destino>\n"
    "\n"
    "Parametros validos:\n"
    "\t\t   -b  -> Ver la pantalla en blanco y negro\n"
    "\t\t   -i  -> Ver la pantalla en modo inverso";

/// A failed run, of the program or of the driver in process: status 1, exactly the message line
/// on standard error, nothing on standard output; a process ended by itself, not by a signal.
template <typename Result>
void expect_message(const Result& result, const std::string& message) {
    if constexpr (requires { result.signal; }) {
        EXPECT_EQ(result.signal, 0);
    }
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, message + "\n");
    EXPECT_EQ(result.standard_output, "");
}

/// A successful run: status 0 and nothing printed at all.
template <typename Result>
void expect_success(const Result& result) {
    if constexpr (requires { result.signal; }) {
        EXPECT_EQ(result.signal, 0);
    }
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.standard_output, "");
}

/// How many times part stands in text, overlapping times included.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

inline std::vector<std::uint8_t> bytes_of(const auto& container) {
    return {container.begin(), container.end()};
}

}  // namespace mirva::testing
