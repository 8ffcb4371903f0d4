// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "containers/disk.h"
#include "screen/screen_image.h"

namespace mirva::containers {

/// Takes a .scl archive of TR-DOS files ("SINCLAIR", the file count, 14-byte catalogue entries,
/// then the files' sectors one file after another, then, where present, the 32-bit sum of
/// every byte before it); returns the files of its catalogue. Fails with "Error leyendo del
/// fichero %s" when the signature is missing, the catalogue is cut short, or the file ends 4
/// bytes after the last file's sectors and those bytes are not the sum.
std::vector<DiskFile> read_scl_catalogue(base::ByteSource& source, std::string_view path);

/// Takes a .scl archive; returns the screen its catalogue names (find_disk_screen). Fails as
/// read_scl_catalogue does, with "El disco no tiene ninguna pantalla", or with "Error leyendo
/// del fichero %s" when the screen's sectors are too few for it or lie past the end.
/// Lists the catalogue and the file chosen in info.
screen::ScreenImage read_scl_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info = nullptr);

}  // namespace mirva::containers
