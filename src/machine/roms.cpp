// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/roms.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/failure.h"

#ifndef MIRVA_ROMS_INSTALLED
// Joined to the running program's folder by rom_folders, so the path is taken from wherever the
// program lies.
#define MIRVA_ROMS_INSTALLED "../share/mirva/roms"
#endif

namespace mirva::machine {

std::vector<std::string> rom_folders() {
    std::vector<std::string> folders;
    // The folder that the variable names is searched first, and only when the variable is set.
    if (const char* named = std::getenv(std::string(ROMS_VARIABLE).c_str()))
        folders.emplace_back(named);
    std::error_code failed;
    // When the program's path cannot be read, only the variable's folder, if any, is searched.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        folders.push_back((program.parent_path() / MIRVA_ROMS_INSTALLED).string());
        folders.push_back((program.parent_path() / "roms").string());
    }
    return folders;
}

std::vector<std::uint8_t> read_rom(std::string_view name) {
    for (const std::string& folder : rom_folders()) {
        std::ifstream file(std::filesystem::path(folder) / name, std::ios::binary);
        if (!file)
            continue;
        // One byte more than a ROM, so that a longer file is told apart.
        std::vector<std::uint8_t> rom(ROM_BYTES + 1);
        file.read(reinterpret_cast<char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        // A 16385-byte file reads ROM_BYTES + 1 bytes and a short file fewer; either way the break
        // ends the search, and later folders are not tried.
        if (file.gcount() != static_cast<std::streamsize>(ROM_BYTES))
            break;
        rom.resize(ROM_BYTES);
        return rom;
    }
    base::fatal(base::MSG_ROM_MISSING, name);
}

Roms read_roms(bool is_128k) {
    Roms roms;
    // Only the ROMs for the chosen model are filled; Spectrum's constructor asserts that exactly
    // those hold ROM_BYTES.
    if (is_128k) {
        roms.rom128_editor = read_rom("128-0.rom");
        roms.rom128_basic = read_rom("128-1.rom");
    } else {
        roms.rom48 = read_rom("48.rom");
    }
    return roms;
}

}  // namespace mirva::machine
