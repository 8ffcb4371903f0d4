// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/spectrum.h"

namespace mirva::machine {

/// The environment variable that names the folder of the ROMs, before the folders the program
/// looks in by itself.
inline constexpr std::string_view ROMS_VARIABLE = "MIRVA_ROMS";

/// The folders searched for ROMs, in order: the one MIRVA_ROMS names, the installed folder
/// beside the program (../share/mirva/roms from its folder), and roms/ in the program's own
/// folder (a build folder).
std::vector<std::string> rom_folders();

/// Returns the 16384 bytes of the ROM file named name in the first folder that holds it. Fails
/// with "No se encuentra la ROM %s" when none does, or when the file is not 16384 bytes.
std::vector<std::uint8_t> read_rom(std::string_view name);

/// The ROMs of a 48K, or of a 128K, read with read_rom.
Roms read_roms(bool is_128k);

}  // namespace mirva::machine
