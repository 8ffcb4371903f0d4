// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/disk_images.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace mirva::testing {

namespace {

constexpr std::size_t TRDOS_SECTOR = 256;
// 16 sectors of 256 bytes make a 4096-byte track.
constexpr std::size_t TRDOS_TRACK = 16 * TRDOS_SECTOR;

// The text is cut to width when longer and filled with filler when shorter.
Bytes padded(const std::string& text, std::size_t width, std::uint8_t filler = ' ') {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(width, filler);
    return bytes;
}

// A negative count means as many sectors as the data fill: 700 bytes take (700 + 255) / 256 = 3,
// and empty data takes none.
std::size_t sectors_of(const TrdosFile& file) {
    return file.sectors >= 0 ? static_cast<std::size_t>(file.sectors)
                             : (file.data.size() + TRDOS_SECTOR - 1) / TRDOS_SECTOR;
}

// The first 14 bytes of an entry: name, type, start, length, sector count.
Bytes trdos_fields(const TrdosFile& file) {
    const std::size_t length =
        file.length >= 0 ? static_cast<std::size_t>(file.length) : file.data.size();
    // The fields are name 8 bytes, type 1, start 2, length 2 and sector count 1. The sector count
    // is cast to a single byte.
    return padded(file.name, 8) + Bytes{static_cast<std::uint8_t>(file.type)} +
           little_endian_bytes(file.start, 2) + little_endian_bytes(length, 2) +
           Bytes{static_cast<std::uint8_t>(sectors_of(file))};
}

// The data of the file filling its sectors.
Bytes trdos_sectors(const TrdosFile& file) {
    Bytes data = file.data;
    // Pads the data with zeros to whole sectors, or cuts it when a smaller sector count is given.
    data.resize(sectors_of(file) * TRDOS_SECTOR, 0);
    return data;
}

constexpr std::size_t DSK_SECTORS = 9;
constexpr std::size_t DSK_SECTOR = 512;
constexpr std::size_t DSK_BLOCK = 1024;
constexpr std::size_t DIRECTORY_BLOCKS = 2;
// The order in which a track lists its sectors, by logical number.
constexpr std::array<std::size_t, DSK_SECTORS> INTERLEAVE{0, 5, 1, 6, 2, 7, 3, 8, 4};

}  // namespace

Bytes screen_bytes(const screen::ScreenImage& screen) {
    return {screen.begin(), screen.end()};
}

Bytes trd_image(const std::vector<TrdosFile>& files, std::size_t tracks) {
    // Track 0 holds the catalogue, 16 bytes an entry from offset 0, and the disk details. Files
    // start at logical sector 16, which is track 1.
    Bytes image(TRDOS_TRACK, 0);
    std::size_t next = 16;  // Track 1, sector 0.
    std::size_t count = 0;
    for (std::size_t index = 0; index < files.size(); ++index) {
        // Each entry ends with the file's first sector and track; for example, logical sector 17
        // is sector 1 of track 1.
        Bytes entry = trdos_fields(files[index]) + Bytes{static_cast<std::uint8_t>(next % 16),
                                                         static_cast<std::uint8_t>(next / 16)};
        std::copy(entry.begin(), entry.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(16 * index));
        // Grows the image to the file's first sector before its data are appended, so the data
        // land at next.
        image.resize(std::max(image.size(), next * TRDOS_SECTOR));
        image = image + trdos_sectors(files[index]);
        image.resize((next + sectors_of(files[index])) * TRDOS_SECTOR);
        next += sectors_of(files[index]);
        // Deleted entries, whose name starts with byte 1, keep their catalogue place and their
        // sectors but are left out of the file count.
        count += files[index].name.empty() || files[index].name[0] != 1;
    }
    // Sector 8: the first free sector and track, the disk type (80 tracks, two sides), the file
    // count, the free sectors and the TR-DOS ID.
    image[0x8E1] = static_cast<std::uint8_t>(next % 16);
    image[0x8E2] = static_cast<std::uint8_t>(next / 16);
    image[0x8E3] = 0x16;
    image[0x8E4] = static_cast<std::uint8_t>(count);
    // 2560 sectors make 160 tracks of 16, that is 80 tracks on each of two sides. The free count
    // is every sector from next on.
    image[0x8E5] = static_cast<std::uint8_t>((2560 - next) & 0xFF);
    image[0x8E6] = static_cast<std::uint8_t>((2560 - next) >> 8);
    image[0x8E7] = 0x10;
    std::fill_n(image.begin() + 0x8F5, 8, ' ');
    // The image is rounded up to whole tracks and then to at least tracks. For example, one
    // 40-byte file ends at sector 17, which is 4352 bytes, and that becomes 8192 bytes, two
    // tracks.
    const std::size_t whole = (image.size() + TRDOS_TRACK - 1) / TRDOS_TRACK * TRDOS_TRACK;
    image.resize(std::max(whole, tracks * TRDOS_TRACK), 0);
    return image;
}

Bytes scl_image(const std::vector<TrdosFile>& files, bool checksum) {
    // The file count is one byte. All the 14-byte entries come first, then all the files' sectors
    // in the same order, with no start sectors.
    Bytes archive = Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'} +
                    Bytes{static_cast<std::uint8_t>(files.size())};
    for (const TrdosFile& file : files)
        archive = archive + trdos_fields(file);
    for (const TrdosFile& file : files)
        archive = archive + trdos_sectors(file);
    if (checksum) {
        // The checksum is the 32-bit sum of every byte before it, written little-endian.
        const std::uint32_t sum = std::accumulate(archive.begin(), archive.end(), std::uint32_t{0});
        archive = archive + little_endian_bytes(sum, 4);
    }
    return archive;
}

Bytes plus3dos_file(std::uint8_t type, std::uint16_t start, const Bytes& data) {
    // The header holds the signature, the soft end-of-file byte 0x1A, issue 1 and version 0, and
    // the file's whole length including the header. Then comes the BASIC header: type, data
    // length, start and a third field of 0x8000.
    Bytes header = Bytes{'P', 'L', 'U', 'S', '3', 'D', 'O', 'S', 0x1A, 1, 0} +
                   little_endian_bytes(128 + data.size(), 4) + Bytes{type} +
                   little_endian_bytes(data.size(), 2) + little_endian_bytes(start, 2) +
                   little_endian_bytes(0x8000, 2);
    // Byte 127 is the sum of bytes 0 to 126, modulo 256.
    header.resize(127, 0);
    header.push_back(
        static_cast<std::uint8_t>(std::accumulate(header.begin(), header.end(), 0u) & 0xFF));
    return header + data;
}

Bytes amsdos_file(const std::string& name, const std::string& extension, std::uint16_t start,
                  const Bytes& data) {
    // The header holds user 0, the name and extension, six zeros and type 2, then length and start
    // twice with 0xFF between them.
    Bytes header = Bytes{0} + padded(name, 8) + padded(extension, 3) + Bytes(6, 0) + Bytes{2} +
                   little_endian_bytes(data.size(), 2) + little_endian_bytes(start, 2) +
                   Bytes{0xFF} + little_endian_bytes(data.size(), 2) +
                   little_endian_bytes(start, 2);
    header.resize(64, 0);
    // The three-byte length sits at offset 64, and the two-byte sum of the 67 bytes before it
    // follows at offset 67.
    header = header + little_endian_bytes(data.size(), 3);
    header = header + little_endian_bytes(std::accumulate(header.begin(), header.end(), 0u), 2);
    header.resize(128, 0);
    return header + data;
}

Bytes dsk_image(const std::vector<CpmFile>& files, const DskLayout& layout) {
    // A +3 disk reserves track 0 and numbers its sectors from 1. The CPC data format has no
    // reserved track and numbers its sectors from 0xC1.
    const std::size_t reserved = layout.cpc_data ? 0 : 1;
    const std::uint8_t first_id = layout.cpc_data ? 0xC1 : 1;
    // The disk as logical sectors, filler 0xE5, then the directory and the files.
    Bytes disk(40 * DSK_SECTORS * DSK_SECTOR, 0xE5);
    const std::size_t data_start = reserved * DSK_SECTORS * DSK_SECTOR;
    if (layout.format_record && !layout.cpc_data) {
        const Bytes format_record{0, 0, 40, 9, 2, 1, 3, 2, 0x2A, 0x52};
        std::copy(format_record.begin(), format_record.end(), disk.begin());
    }
    // Blocks 0 and 1 hold the directory, 32 bytes an entry from data_start, so the first file
    // starts in block 2.
    std::size_t next_block = DIRECTORY_BLOCKS;
    std::size_t entry_at = data_start;
    std::size_t used_end = data_start + DIRECTORY_BLOCKS * DSK_BLOCK;
    for (const CpmFile& file : files) {
        const std::size_t records = (file.bytes.size() + 127) / 128;
        // There is one entry per 16 KiB, which is 128 records. Extent 0 always runs, so an empty
        // file still gets an entry with no records and no blocks.
        for (std::size_t extent = 0; extent == 0 || extent * 128 < records; ++extent) {
            Bytes entry =
                Bytes{file.user} + padded(file.name, 8) + padded(file.extension, 3) +
                Bytes{
                    static_cast<std::uint8_t>(extent), 0, 0,
                    static_cast<std::uint8_t>(std::min<std::size_t>(records - extent * 128, 128))};
            entry.resize(32, 0);
            const std::size_t first = extent * 16 * DSK_BLOCK;
            // For example, a 20000-byte file has 157 records. Extent 0 lists 16 blocks and 128
            // records; extent 1 lists 4 blocks, for bytes 16384 to 19999, and 29 records.
            for (std::size_t pointer = 0;
                 pointer < 16 && first + pointer * DSK_BLOCK < file.bytes.size(); ++pointer) {
                entry[16 + pointer] = static_cast<std::uint8_t>(next_block);
                const std::size_t from = first + pointer * DSK_BLOCK;
                const std::size_t count = std::min(DSK_BLOCK, file.bytes.size() - from);
                const std::size_t to = data_start + next_block * DSK_BLOCK;
                std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(from), count,
                            disk.begin() + static_cast<std::ptrdiff_t>(to));
                // used_end marks the end of the last whole block written. With no files it stays
                // at the end of the directory.
                used_end = std::max(used_end, to + DSK_BLOCK);
                ++next_block;
            }
            std::copy(entry.begin(), entry.end(),
                      disk.begin() + static_cast<std::ptrdiff_t>(entry_at));
            entry_at += 32;
        }
    }
    const std::size_t track_bytes = DSK_SECTORS * DSK_SECTOR;
    // Without a given count, the image keeps the tracks up to used_end; for +3 that includes the
    // reserved track.
    const std::size_t cylinders =
        layout.cylinders ? layout.cylinders : (used_end + track_bytes - 1) / track_bytes;

    Bytes image = layout.extended ? padded("EXTENDED CPC DSK File\r\nDisk-Info\r\n", 34, 0)
                                  : padded("MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 34, 0);
    // Next come the creator, the track count, one side and the track size. The extended container
    // leaves the track size at 0 and uses its per-track table instead.
    image = image + padded("mirva test", 14, 0) + Bytes{static_cast<std::uint8_t>(cylinders), 1} +
            little_endian_bytes(layout.extended ? 0 : 256 + track_bytes, 2);
    image.resize(256, 0);
    for (std::size_t cylinder = 0; cylinder < cylinders; ++cylinder) {
        // Each track's size in 256-byte units: (256 + 4608) / 256 = 19.
        if (layout.extended)
            image[0x34 + cylinder] = static_cast<std::uint8_t>((256 + track_bytes) / 256);
        // The track header holds the track number, side 0, two unused bytes, sector size code 2
        // for 512 bytes, 9 sectors, gap 0x2A and filler 0xE5.
        Bytes track =
            padded("Track-Info\r\n", 16, 0) +
            Bytes{static_cast<std::uint8_t>(cylinder), 0, 0, 0, 2, DSK_SECTORS, 0x2A, 0xE5};
        Bytes data;
        for (std::size_t logical : INTERLEAVE) {
            // Each sector's ID holds the cylinder, head 0, sector number first_id + logical, size
            // code 2, and two status bytes of 0. Then comes its real length, which is given only
            // in the extended container.
            track = track + Bytes{static_cast<std::uint8_t>(cylinder),
                                  0,
                                  static_cast<std::uint8_t>(first_id + logical),
                                  2,
                                  0,
                                  0} +
                    little_endian_bytes(layout.extended ? DSK_SECTOR : 0, 2);
            const std::size_t from = (cylinder * DSK_SECTORS + logical) * DSK_SECTOR;
            // The data go in the same interleaved order as the list, so the n-th listed ID owns
            // the n-th 512 bytes.
            data.insert(data.end(), disk.begin() + static_cast<std::ptrdiff_t>(from),
                        disk.begin() + static_cast<std::ptrdiff_t>(from + DSK_SECTOR));
        }
        // The track's header fills 256 bytes before its data.
        track.resize(256, 0);
        image = image + track + data;
    }
    return image;
}

}  // namespace mirva::testing
