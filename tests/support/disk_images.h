// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen_image.h"
#include "support/tape_blocks.h"

namespace mirva::testing {

/// A TR-DOS file: name (up to 8 bytes), type letter, start, and its data. The length field is
/// the data's size unless given; the sectors are as many as the data fill unless given.
struct TrdosFile {
    std::string name;
    char type = 'C';
    std::uint16_t start = 0;
    Bytes data;
    int length = -1;
    int sectors = -1;
};

/// The bytes of a screen as the file a disk holds.
Bytes screen_bytes(const screen::ScreenImage& screen);

/// A .trd image: the catalogue (deleted entries where the name starts with byte 1), the disk's
/// details in sector 8, the files from track 1 on one after another, then empty tracks up to
/// tracks in all (or none after the last file when 0).
Bytes trd_image(const std::vector<TrdosFile>& files, std::size_t tracks = 0);

/// A .scl archive of the files, with the sum of its bytes after them when checksum is set.
Bytes scl_image(const std::vector<TrdosFile>& files, bool checksum = true);

/// A file as +3DOS saves it: the 128-byte PLUS3DOS header (BASIC type, load address, length),
/// then the data.
Bytes plus3dos_file(std::uint8_t type, std::uint16_t start, const Bytes& data);

/// A file as AMSDOS saves it on a CPC: the 128-byte header (user 0, name, binary type, load
/// address, lengths and their sum), then the data.
Bytes amsdos_file(const std::string& name, const std::string& extension, std::uint16_t start,
                  const Bytes& data);

/// A CP/M file: user, name and extension, and every byte of it (a header included).
struct CpmFile {
    std::string name;
    std::string extension;
    Bytes bytes;
    std::uint8_t user = 0;
};

/// How a disk is laid out and wrapped.
struct DskLayout {
    bool extended = false;      // The extended DSK container, else the standard one.
    bool cpc_data = false;      // The CPC's data format (sector IDs from 0xC1, no reserved track).
    bool format_record = true;  // +3: a disk format record in sector 1 of track 0.
    std::size_t cylinders = 0;  // Tracks in the image; 0 for those the files use.
};

/// A disk image of the files in a DSK container: 9 sectors of 512 bytes a track, listed in an
/// interleaved order; 1 KiB blocks, the directory in the first two, files from block 2 on, an
/// entry for each 16 KiB of a file.
Bytes dsk_image(const std::vector<CpmFile>& files, const DskLayout& layout = {});

}  // namespace mirva::testing
