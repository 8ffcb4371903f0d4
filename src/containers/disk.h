// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_source.h"
#include "screen/source_info.h"

namespace mirva::containers {

/// One file of a disk's catalogue, as its file system describes it.
struct DiskFile {
    std::string name;          // The name, trailing spaces removed; bytes as stored.
    std::string type;          // TR-DOS: the one-letter type; +3DOS: the extension, spaces removed.
    bool code = false;         // A CODE file: TR-DOS type C, or a +3DOS header of type 3.
    std::uint16_t start = 0;   // A CODE file's load address; TR-DOS's start field for any type.
    std::uint64_t length = 0;  // The bytes of data, after any header.
};

/// The load address and length of a screen saved as CODE (SAVE "name" SCREEN$).
inline constexpr std::uint16_t SCREEN_START = 16384;

/// Takes a catalogue; returns the index of its screen: the first CODE file of 6912 bytes loaded
/// at 16384, else the first file of 6912 bytes whose name says it is a screen (SCREEN$, the
/// extension SCR or the TR-DOS type $, in any letter case); nothing when there is neither.
std::optional<std::size_t> find_disk_screen(std::span<const DiskFile> files);

/// Takes a catalogue; returns its screen's index as find_disk_screen does and lists the files
/// and the one chosen in info, when there is one.
std::optional<std::size_t> choose_disk_screen(std::span<const DiskFile> files,
                                              screen::SourceInfo* info);

/// Reads out.size() bytes of source from offset on; fails with "Error leyendo del fichero %s"
/// and path when the source cannot be positioned there or ends first.
void read_disk_bytes(base::ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> out,
                     std::string_view path);

/// Returns bytes without the spaces at their end.
std::string trim_disk_name(std::span<const std::uint8_t> bytes);

}  // namespace mirva::containers
