// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace mirva::base {

/// Takes a byte; returns it in upper case when it is an ASCII letter a..z, unchanged otherwise.
constexpr char ascii_upper(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

/// Takes a byte; returns it in lower case when it is an ASCII letter A..Z, unchanged otherwise.
constexpr char ascii_lower(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

/// Returns the text with its ASCII letters in upper case; every other byte is kept.
inline std::string ascii_upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char byte) { return ascii_upper(byte); });
    return result;
}

/// Returns the text with its ASCII letters in lower case; every other byte is kept.
inline std::string ascii_lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char byte) { return ascii_lower(byte); });
    return result;
}

/// True when the two texts differ only in the case of ASCII letters.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

}  // namespace mirva::base
