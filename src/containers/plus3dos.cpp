// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/plus3dos.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "base/failure.h"
#include "containers/dsk.h"

namespace mirva::containers {

namespace {

// How the file system lies on the disk. The defaults are the +3's own format.
struct Geometry {
    std::uint8_t first_id = 1;   // Sectors are numbered from it on every track.
    std::uint8_t sidedness = 0;  // 0: one side; 1: sides alternate; 2: side 1 after side 0.
    std::uint8_t tracks = 40;    // A side.
    std::uint8_t sectors = 9;    // A track.
    std::size_t sector_bytes = 512;
    std::uint8_t reserved_tracks = 1;  // Before the directory: boot code or nothing.
    std::size_t block_bytes = 1024;
    std::uint8_t directory_blocks = 2;  // The first blocks, 32 bytes an entry.
    std::uint64_t total_blocks = 175;
    bool wide_pointers = false;  // Over 256 blocks, a directory entry holds 16-bit block numbers.
};

// The ID of the first sector of track 0 of the CPC's formats, with its top two bits.
inline constexpr std::uint8_t CPC_ID_MASK = 0xC0;
inline constexpr std::uint8_t CPC_SYSTEM_ID = 0x41;
inline constexpr std::uint8_t CPC_DATA_ID = 0xC1;

// The disk format record, in the first bytes of sector 1 of track 0: format (0: +3 or PCW single
// sided, 3: PCW double sided), sidedness, tracks a side, sectors a track, log2(sector bytes) - 7,
// reserved tracks, log2(block bytes) - 7, directory blocks.
inline constexpr std::size_t FORMAT_RECORD_BYTES = 10;
inline constexpr std::size_t MAX_DIRECTORY_BLOCKS = 16;  // What the allocation vector can hold.
inline constexpr std::uint64_t LOGICAL_EXTENT_BYTES = 16384;

inline constexpr std::size_t ENTRY_BYTES = 32;
inline constexpr std::uint8_t MAX_USER = 15;  // 0xE5 is a free entry; others are not files.
inline constexpr std::size_t RECORD_BYTES = 128;
inline constexpr std::uint8_t FULL_EXTENT_RECORDS = 128;

// The header +3DOS puts before the data of a file it saves: "PLUS3DOS", 0x1A, issue, version,
// file length (32 bits), then the BASIC header: type (3 is CODE), length, load address, and
// last the sum of the 127 bytes before it.
inline constexpr std::string_view PLUS3DOS_SIGNATURE = "PLUS3DOS\x1A";
inline constexpr std::size_t HEADER_BYTES = 128;
inline constexpr std::uint8_t CODE_TYPE = 3;

// The header AMSDOS puts before a CPC file: user, name, type, lengths and addresses, and at
// 67 the 16-bit sum of the 67 bytes before it.
inline constexpr std::size_t AMSDOS_SUMMED_BYTES = 67;

std::optional<Geometry> decode_format_record(std::span<const std::uint8_t> record) {
    if (record[0] != 0 && record[0] != 3)
        return std::nullopt;
    Geometry geometry;
    geometry.sidedness = record[1] & 0x03;
    geometry.tracks = record[2];
    geometry.sectors = record[3];
    geometry.reserved_tracks = record[5];
    geometry.directory_blocks = record[7];
    const std::uint8_t sector_shift = record[4];
    const std::uint8_t block_shift = record[6];
    // Sectors of 128 bytes to 8 KiB, blocks of 1 to 16 KiB, no smaller than a sector.
    if (geometry.sidedness == 3 || geometry.tracks == 0 || geometry.sectors == 0 ||
        sector_shift > 6 || block_shift < 3 || block_shift > 7 || block_shift < sector_shift ||
        geometry.directory_blocks == 0 || geometry.directory_blocks > MAX_DIRECTORY_BLOCKS)
        return std::nullopt;
    geometry.sector_bytes = std::size_t{128} << sector_shift;
    geometry.block_bytes = std::size_t{128} << block_shift;
    const std::uint64_t track_count =
        std::uint64_t{geometry.tracks} * (geometry.sidedness == 0 ? 1u : 2u);
    if (geometry.reserved_tracks >= track_count)
        return std::nullopt;
    geometry.total_blocks = (track_count - geometry.reserved_tracks) * geometry.sectors *
                            geometry.sector_bytes / geometry.block_bytes;
    geometry.wide_pointers = geometry.total_blocks > 256;
    // An entry must map at least one logical extent of 16 KiB (1 KiB blocks need 8-bit numbers).
    const std::size_t entry_bytes = (geometry.wide_pointers ? 8 : 16) * geometry.block_bytes;
    if (entry_bytes < LOGICAL_EXTENT_BYTES || geometry.directory_blocks >= geometry.total_blocks)
        return std::nullopt;
    return geometry;
}

// A file of the directory: its entries by extent number, and its size in records.
struct Plus3File {
    DiskFile file;
    std::map<std::uint32_t, std::array<std::uint16_t, 16>> extents;
    std::uint64_t records = 0;
    bool plus3dos_header = false;
    bool amsdos_header = false;
};

class FileSystem {
public:
    FileSystem(base::ByteSource& source, std::string_view path) : disk_(source, path), path_(path) {
        read_geometry();
    }

    const Geometry& geometry() const { return geometry_; }
    bool cpc_format() const { return cpc_format_; }

    // Fills out with the bytes of block from offset on; they lie within one block.
    void read_block(std::uint64_t block, std::size_t offset, std::span<std::uint8_t> out);

    // Fills out with the bytes of the file from offset on; fails past its records.
    void read_file(const Plus3File& file, std::uint64_t offset, std::span<std::uint8_t> out);

    [[noreturn]] void damaged() const { base::fatal(base::MSG_READ_SOURCE, path_); }

private:
    void read_geometry();

    DskReader disk_;
    std::string_view path_;
    Geometry geometry_;
    bool cpc_format_ = false;
    std::vector<std::uint8_t> sector_ = std::vector<std::uint8_t>(geometry_.sector_bytes);
};

void FileSystem::read_geometry() {
    std::optional<std::uint8_t> first = disk_.first_sector_id(0, 0);
    if (!first)
        damaged();
    if ((*first & CPC_ID_MASK) == (CPC_SYSTEM_ID & CPC_ID_MASK)) {
        geometry_.first_id = CPC_SYSTEM_ID;
        geometry_.reserved_tracks = 2;
        geometry_.total_blocks = 171;
        cpc_format_ = true;
    } else if ((*first & CPC_ID_MASK) == (CPC_DATA_ID & CPC_ID_MASK)) {
        geometry_.first_id = CPC_DATA_ID;
        geometry_.reserved_tracks = 0;
        geometry_.total_blocks = 180;
        cpc_format_ = true;
    } else {
        // A record of another format, or none (a sector of filler bytes): the +3's own.
        std::array<std::uint8_t, FORMAT_RECORD_BYTES> record{};
        disk_.read_sector(0, 0, geometry_.first_id, record);
        geometry_ = decode_format_record(record).value_or(Geometry{});
    }
    sector_.resize(geometry_.sector_bytes);
}

void FileSystem::read_block(std::uint64_t block, std::size_t offset, std::span<std::uint8_t> out) {
    const Geometry& g = geometry_;
    std::uint64_t at = block * g.block_bytes + offset;
    for (std::size_t done = 0; done < out.size();) {
        const std::uint64_t logical =
            std::uint64_t{g.reserved_tracks} * g.sectors + at / g.sector_bytes;
        const std::uint64_t track = logical / g.sectors;
        const std::uint64_t sector = logical % g.sectors;
        std::uint64_t cylinder = track;
        std::uint64_t head = 0;
        if (g.sidedness == 1) {
            cylinder = track / 2;
            head = track % 2;
        } else if (g.sidedness == 2 && track >= g.tracks) {
            // Side 1 runs back from the last cylinder; a track past both sides wraps round to
            // a cylinder that is not there.
            cylinder = 2 * std::uint64_t{g.tracks} - track;
            --cylinder;
            head = 1;
        }
        if (cylinder >= g.tracks || g.first_id + sector > 0xFF)
            damaged();
        disk_.read_sector(static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(head),
                          static_cast<std::uint8_t>(g.first_id + sector), sector_);
        const auto within = static_cast<std::size_t>(at % g.sector_bytes);
        const std::size_t count = std::min(g.sector_bytes - within, out.size() - done);
        std::copy_n(sector_.begin() + static_cast<std::ptrdiff_t>(within), count,
                    out.begin() + static_cast<std::ptrdiff_t>(done));
        done += count;
        at += count;
    }
}

void FileSystem::read_file(const Plus3File& file, std::uint64_t offset,
                           std::span<std::uint8_t> out) {
    const Geometry& g = geometry_;
    if (offset > file.records * RECORD_BYTES || out.size() > file.records * RECORD_BYTES - offset)
        damaged();
    const std::size_t pointers = g.wide_pointers ? 8 : 16;
    const std::uint64_t entry_bytes = pointers * g.block_bytes;
    const std::uint64_t extents_per_entry = entry_bytes / LOGICAL_EXTENT_BYTES;
    for (std::size_t done = 0; done < out.size();) {
        const std::uint64_t at = offset + done;
        // The entry that maps this part of the file is the one whose extent number, in units of
        // an entry's extents, is the part's place.
        auto entry = std::find_if(file.extents.begin(), file.extents.end(), [&](const auto& e) {
            return e.first / extents_per_entry == at / entry_bytes;
        });
        if (entry == file.extents.end())
            damaged();
        const std::uint16_t block = entry->second[(at % entry_bytes) / g.block_bytes];
        if (block < g.directory_blocks || block >= g.total_blocks)
            damaged();
        const auto within = static_cast<std::size_t>(at % g.block_bytes);
        const std::size_t count = std::min(g.block_bytes - within, out.size() - done);
        read_block(block, within, out.subspan(done, count));
        done += count;
    }
}

bool has_plus3dos_header(std::span<const std::uint8_t> header) {
    std::uint8_t sum = 0;
    for (std::size_t at = 0; at + 1 < HEADER_BYTES; ++at)
        sum = static_cast<std::uint8_t>(sum + header[at]);
    return std::equal(PLUS3DOS_SIGNATURE.begin(), PLUS3DOS_SIGNATURE.end(), header.begin()) &&
           sum == header[HEADER_BYTES - 1];
}

// A record of zeros sums to its stored sum too; a header names at least its user and file.
bool has_amsdos_header(std::span<const std::uint8_t> header) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < AMSDOS_SUMMED_BYTES; ++at)
        sum += header[at];
    return header[0] <= MAX_USER && sum != 0 &&
           (sum & 0xFFFF) == base::little_endian_16(header, AMSDOS_SUMMED_BYTES);
}

struct Directory {
    std::vector<Plus3File> files;
    bool cpc = false;  // The signs of a disk of an Amstrad CPC.
};

Directory read_directory(FileSystem& disk) {
    const Geometry& g = disk.geometry();
    std::vector<std::uint8_t> entries(g.directory_blocks * g.block_bytes);
    for (std::size_t block = 0; block < g.directory_blocks; ++block)
        disk.read_block(block, 0, std::span(entries).subspan(block * g.block_bytes, g.block_bytes));

    Directory directory;
    std::map<std::array<std::uint8_t, 12>, std::size_t> by_name;  // User, name and type.
    for (std::size_t at = 0; at < entries.size(); at += ENTRY_BYTES) {
        auto entry = std::span(entries).subspan(at, ENTRY_BYTES);
        if (entry[0] > MAX_USER)
            continue;
        // The top bits of the name and type are attributes (read-only, system, archived).
        std::array<std::uint8_t, 12> key{};
        std::transform(entry.begin(), entry.begin() + 12, key.begin(),
                       [](std::uint8_t byte) { return byte & 0x7F; });
        auto [place, added] = by_name.try_emplace(key, directory.files.size());
        if (added) {
            Plus3File file;
            file.file.name = trim_disk_name(std::span(key).subspan(1, 8));
            file.file.type = trim_disk_name(std::span(key).subspan(9, 3));
            directory.files.push_back(std::move(file));
        }
        Plus3File& file = directory.files[place->second];
        // The extent number: EX (5 bits) and S2 (6 bits); RC counts the records of the last
        // logical extent the entry maps.
        const std::uint32_t extent = (entry[14] & 0x3Fu) * 32 + (entry[12] & 0x1Fu);
        const std::uint8_t records = std::min(entry[15], FULL_EXTENT_RECORDS);
        std::array<std::uint16_t, 16> blocks{};
        for (std::size_t index = 0; index < (g.wide_pointers ? 8u : 16u); ++index) {
            blocks[index] =
                g.wide_pointers ? base::little_endian_16(entry, 16 + 2 * index) : entry[16 + index];
        }
        file.extents[extent] = blocks;
        file.records =
            std::max(file.records, std::uint64_t{extent} * FULL_EXTENT_RECORDS + records);
    }

    bool any_plus3dos = false;
    bool any_amsdos = false;
    for (Plus3File& file : directory.files) {
        file.file.length = file.records * RECORD_BYTES;
        if (file.records * RECORD_BYTES < HEADER_BYTES)
            continue;
        std::array<std::uint8_t, HEADER_BYTES> header{};
        disk.read_file(file, 0, header);
        file.plus3dos_header = has_plus3dos_header(header);
        file.amsdos_header = has_amsdos_header(header);
        if (file.plus3dos_header) {
            file.file.code = header[15] == CODE_TYPE;
            file.file.length = base::little_endian_16(header, 16);
            file.file.start = base::little_endian_16(header, 18);
        }
        any_plus3dos = any_plus3dos || file.plus3dos_header;
        any_amsdos = any_amsdos || file.amsdos_header;
    }
    directory.cpc = !any_plus3dos && (any_amsdos || disk.cpc_format());
    return directory;
}

// The files of the catalogue, without where they lie.
std::vector<DiskFile> files_of(const std::vector<Plus3File>& located) {
    std::vector<DiskFile> files;
    files.reserve(located.size());
    for (const Plus3File& each : located)
        files.push_back(each.file);
    return files;
}

}  // namespace

std::vector<DiskFile> read_dsk_catalogue(base::ByteSource& source, std::string_view path) {
    FileSystem disk(source, path);
    return files_of(read_directory(disk).files);
}

screen::ScreenImage read_dsk_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info) {
    FileSystem disk(source, path);
    Directory directory = read_directory(disk);
    std::optional<std::size_t> found = choose_disk_screen(files_of(directory.files), info);
    if (!found) {
        if (directory.cpc)
            base::fatal(base::MSG_NOT_SPECTRUM, path);
        base::error(base::MSG_DISK_WITHOUT_SCREEN);
    }
    const Plus3File& chosen = directory.files[*found];
    screen::ScreenImage screen{};
    disk.read_file(chosen, chosen.plus3dos_header ? HEADER_BYTES : 0, screen);
    return screen;
}

}  // namespace mirva::containers
