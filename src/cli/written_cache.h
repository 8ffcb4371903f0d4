// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "cli/kinds.h"
#include "screen/screen_image.h"

namespace mirva::cli {

/// The files lately written in a run over many sources, by what they were made of: the kind,
/// the screen and its border (the options are those of the whole run). A collection holds the
/// same screen many times over (a game as TAP, TZX, Z80 and in archives, its versions and
/// copies), and a file is made of them alone, so a screen met again is written from here,
/// byte for byte what its writer gives, without being encoded again. Holds at most
/// MAX_ENTRIES files and MAX_BYTES of them, the oldest giving way.
class WrittenCache {
public:
    static constexpr std::size_t MAX_ENTRIES = 64;
    static constexpr std::size_t MAX_BYTES = std::size_t{16} << 20;

    /// The file written of these, if it is still held.
    const std::vector<std::uint8_t>* find(FileKind kind, const screen::ScreenImage& screen,
                                          std::uint8_t border_colour) const;
    /// Keeps the file written of these; a file of more than MAX_BYTES is not kept.
    void keep(FileKind kind, const screen::ScreenImage& screen, std::uint8_t border_colour,
              std::vector<std::uint8_t> bytes);

private:
    struct Entry {
        std::uint64_t digest = 0;
        FileKind kind = KIND_NONE;
        std::uint8_t border_colour = 0;
        screen::ScreenImage screen{};
        std::vector<std::uint8_t> bytes;
    };
    std::deque<Entry> entries_;  // the oldest first
    std::size_t held_bytes_ = 0;
};

}  // namespace mirva::cli
