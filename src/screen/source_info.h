// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirva::screen {

/// One file of a disk's catalogue: its name (bytes as stored), its type, start and length.
struct ListedFile {
    std::string name;
    std::string type;
    std::uint16_t start = 0;
    std::uint64_t length = 0;
};

/// What a reader took from its source and how. Each reader fills what it knows as it reads; the
/// rest keeps its empty value. Texts that are not names are fixed English words.
struct SourceInfo {
    std::string member;                  // The archive member read; empty for no archive.
    std::string_view machine;            // "48K", "128K", "+3"...; empty when the file says none.
    int bank = -1;                       // The RAM bank whose screen is shown; -1 for none.
    std::optional<std::uint8_t> border;  // The border colour the file holds.
    // A tape's screen block: its number from 1, its kind, flag byte and length with flag and
    // checksum. A loading screen of a TZX has the number of its block and no flag.
    std::size_t block_number = 0;
    std::string_view block_type;
    std::optional<std::uint8_t> block_flag;
    std::uint64_t block_length = 0;
    bool loaded = false;  // The screen is the one a load of the tape left.
    // A disk's catalogue, and which of its files gives the screen.
    std::vector<ListedFile> files;
    std::optional<std::size_t> screen_file;
    // A picture: the size of the file's picture, its colour type and the entries of its palette
    // (0 for a picture without one).
    int width = 0;
    int height = 0;
    std::string_view colour_type;
    int palette_colours = 0;
};

}  // namespace mirva::screen
