// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "base/byte_source.h"
#include "machine/tape.h"
#include "screen/screen_image.h"
#include "screen/source_info.h"

namespace mirva::containers {

/// Takes a PZX tape, version 1; returns the screen that read_pzx_screen returns, or nothing
/// where it fails with "El PZX no tiene ninguna pantalla". Notes the block (counted from the
/// PZXT block, 1) in info.
std::optional<screen::ScreenImage> find_pzx_screen(base::ByteSource& source, std::string_view path,
                                                   screen::SourceInfo* info = nullptr);

/// Takes a PZX tape, version 1; returns the screen of its first DATA block whose data are 6914
/// bytes (flag, screen, checksum). Fails with "El PZX no tiene ninguna pantalla", or with "Error
/// leyendo del fichero %s" for a file that does not start with a PZXT block of version 1, a
/// block that runs past the end, a DATA block whose data do not fit in it, or more than
/// MAX_TAPE_BLOCKS blocks.
screen::ScreenImage read_pzx_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info = nullptr);

/// Takes a PZX tape, version 1; returns its blocks. Fails with "Error leyendo del fichero %s" as
/// read_pzx_screen does, and for a PAUS block shorter than its length field.
machine::Tape read_pzx_tape(base::ByteSource& source, std::string_view path);

}  // namespace mirva::containers
