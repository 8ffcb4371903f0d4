// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "containers/disk.h"
#include "screen/screen_image.h"

namespace mirva::containers {

/// TR-DOS sectors hold 256 bytes, 16 to a track; a .trd image holds the tracks in the order
/// TR-DOS numbers them (both sides of a cylinder one after the other), so that sector s of
/// track t lies at (t * 16 + s) * 256.
inline constexpr std::size_t TRDOS_SECTOR_BYTES = 256;
inline constexpr std::size_t TRDOS_SECTORS_PER_TRACK = 16;

/// The first 14 bytes of a catalogue entry, the same in a .trd catalogue and a .scl archive:
/// name (8), type (1), start (2), length (2), sector count (1).
inline constexpr std::size_t TRDOS_ENTRY_FIELDS_BYTES = 14;

/// Takes the first 14 bytes of a TR-DOS catalogue entry; returns the file they describe.
DiskFile decode_trdos_entry(std::span<const std::uint8_t, TRDOS_ENTRY_FIELDS_BYTES> entry);

/// Takes a .trd image; returns the files of its catalogue (the first eight sectors of track 0:
/// up to 128 entries of 16 bytes, ending at a name that starts with byte 0), deleted ones left
/// out. Fails with "Error leyendo del fichero %s" when the image is shorter than the catalogue.
std::vector<DiskFile> read_trd_catalogue(base::ByteSource& source, std::string_view path);

/// Takes a .trd image; returns the screen its catalogue names (find_disk_screen). Fails with
/// "El disco no tiene ninguna pantalla", or with "Error leyendo del fichero %s" when the
/// catalogue or the screen's sectors lie past the end of the image or the screen's sectors are
/// too few for it.
/// Lists the catalogue and the file chosen in info.
screen::ScreenImage read_trd_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info = nullptr);

}  // namespace mirva::containers
