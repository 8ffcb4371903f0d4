// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/failure.h"

#include <array>
#include <cstdint>

#include "base/messages.h"

namespace mirva::base {

namespace {

// Code points a terminal may take as commands, or that reorder or break the line: the C1
// controls and the bidirectional embeddings, overrides and isolates, and the line and paragraph
// separators.
bool unsafe_code_point(std::uint32_t code_point) {
    return (code_point >= 0x80 && code_point <= 0x9F) ||
           (code_point >= 0x2028 && code_point <= 0x202E) ||
           (code_point >= 0x2066 && code_point <= 0x2069);
}

// The length of the well-formed UTF-8 sequence at the start of bytes (not empty) and its code
// point; a length of 0 when the sequence is not well formed (a stray continuation byte, an
// overlong form, a surrogate, past U+10FFFF, or cut short).
std::size_t utf8_sequence(std::string_view bytes, std::uint32_t& code_point) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    // Lead bytes: 110xxxxx (C2..DF; C0 and C1 start only overlong forms), 1110xxxx, 11110xxx
    // (F0..F4; from F5 on past U+10FFFF).
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0)
        return 0;
    constexpr std::array<std::uint32_t, 5> LOWEST{0, 0, 0x80, 0x800, 0x10000};
    code_point = lead & (0x7Fu >> length);
    if (bytes.size() < length)
        return 0;
    for (std::size_t at = 1; at < length; ++at) {
        const auto next = static_cast<unsigned char>(bytes[at]);
        if ((next & 0xC0) != 0x80)  // Continuation bytes: 10xxxxxx.
            return 0;
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    if (code_point < LOWEST[length] || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string format_message(std::string_view format, std::string_view text) {
    std::string result;
    auto marker = format.find("%s");
    if (marker == std::string_view::npos) {
        result = format;
        return result;
    }
    result.reserve(format.size() + text.size());
    result.append(format.substr(0, marker));
    // Each unsafe character, and each byte that does not belong to a well-formed character,
    // becomes one '?'.
    while (!text.empty()) {
        std::uint32_t code_point = 0;
        const std::size_t length = utf8_sequence(text, code_point);
        if (length == 0 || code_point < 0x20 || code_point == 0x7F ||
            unsafe_code_point(code_point)) {
            result.push_back('?');
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        result.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    result.append(format.substr(marker + 2));
    return result;
}

void fatal(std::string_view format, std::string_view text) {
    throw Failure(format_message(translate(format), text));
}

void fatal(std::string_view format, std::string_view text, std::string_view reason) {
    throw Failure(format_message(format, text), std::string(reason));
}

void error(std::string_view message) {
    throw Failure(std::string(translate(message)));
}

void require(bool holds) {
    if (!holds)
        error(MSG_INTERNAL);
}

}  // namespace mirva::base
