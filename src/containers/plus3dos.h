// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "containers/disk.h"
#include "screen/screen_image.h"

namespace mirva::containers {

/// Takes a disk image in a DSK container (dsk.h) with a +3DOS (CP/M) file system; returns the
/// files of its directory in the order they first appear there, each with the type, load
/// address and length of its 128-byte PLUS3DOS header where it has one. The disk's format is
/// told by the ID of the first sector of track 0 (0x41: CPC system, 0xC1: CPC data), else by
/// the format record in sector 1, else it is the +3's own (40 tracks, one side, 9 sectors of
/// 512 bytes, one reserved track, 1 KiB blocks, 64 directory entries). Fails with "Error
/// leyendo del fichero %s" when the image is damaged or a sector of the directory or of the
/// first record of a file is not in it.
std::vector<DiskFile> read_dsk_catalogue(base::ByteSource& source, std::string_view path);

/// Takes a disk image as read_dsk_catalogue does; returns the screen its directory names
/// (find_disk_screen). Without one, fails with "El fichero %s no es de un Spectrum" for a disk
/// of an Amstrad CPC (no file with a PLUS3DOS header, and a file with an AMSDOS header or a CPC
/// format), with "El disco no tiene ninguna pantalla" otherwise. Fails as read_dsk_catalogue
/// does, and with "Error leyendo del fichero %s" when the screen's bytes are not all there.
/// Lists the catalogue and the file chosen in info.
screen::ScreenImage read_dsk_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info = nullptr);

}  // namespace mirva::containers
