// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/trd.h"

#include "base/failure.h"

namespace mirva::containers {

namespace {

// The catalogue fills sectors 0 to 7 of track 0; sector 8 holds the disk's own details (free
// space, disk type, label), which finding a file does not need.
inline constexpr std::size_t CATALOGUE_ENTRIES = 128;
inline constexpr std::size_t ENTRY_BYTES = 16;
inline constexpr std::size_t CATALOGUE_BYTES = CATALOGUE_ENTRIES * ENTRY_BYTES;
static_assert(CATALOGUE_BYTES == 8 * TRDOS_SECTOR_BYTES);

// The first byte of an entry's name: 0 ends the catalogue, 1 marks a deleted file.
inline constexpr std::uint8_t END_OF_CATALOGUE = 0x00;
inline constexpr std::uint8_t DELETED_FILE = 0x01;

// Where a file lies: its first sector and track, the last two bytes of its entry.
struct TrdFile {
    DiskFile file;
    std::uint8_t sector_count = 0;
    std::uint8_t first_sector = 0;
    std::uint8_t first_track = 0;
};

std::vector<TrdFile> read_files(base::ByteSource& source, std::string_view path) {
    std::array<std::uint8_t, CATALOGUE_BYTES> catalogue{};
    read_disk_bytes(source, 0, catalogue, path);
    std::vector<TrdFile> files;
    for (std::size_t index = 0; index < CATALOGUE_ENTRIES; ++index) {
        auto entry = std::span(catalogue).subspan(index * ENTRY_BYTES).first<ENTRY_BYTES>();
        if (entry[0] == END_OF_CATALOGUE)
            break;
        if (entry[0] == DELETED_FILE)
            continue;
        files.push_back({decode_trdos_entry(entry.first<TRDOS_ENTRY_FIELDS_BYTES>()), entry[13],
                         entry[14], entry[15]});
    }
    return files;
}

// The files of the catalogue, without where they lie.
std::vector<DiskFile> files_of(const std::vector<TrdFile>& located) {
    std::vector<DiskFile> files;
    files.reserve(located.size());
    for (const TrdFile& each : located)
        files.push_back(each.file);
    return files;
}

}  // namespace

DiskFile decode_trdos_entry(std::span<const std::uint8_t, TRDOS_ENTRY_FIELDS_BYTES> entry) {
    DiskFile file;
    file.name = trim_disk_name(entry.first<8>());
    file.type = std::string(1, static_cast<char>(entry[8]));
    file.code = entry[8] == 'C';
    file.start = base::little_endian_16(entry, 9);
    file.length = base::little_endian_16(entry, 11);
    return file;
}

std::vector<DiskFile> read_trd_catalogue(base::ByteSource& source, std::string_view path) {
    return files_of(read_files(source, path));
}

screen::ScreenImage read_trd_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info) {
    std::vector<TrdFile> located = read_files(source, path);
    std::optional<std::size_t> found = choose_disk_screen(files_of(located), info);
    if (!found)
        base::error(base::MSG_DISK_WITHOUT_SCREEN);
    const TrdFile& chosen = located[*found];
    // A sector number past the track is no place on the disk; sectors too few for the length
    // leave the screen short. Both are damage.
    if (chosen.first_sector >= TRDOS_SECTORS_PER_TRACK ||
        std::size_t{chosen.sector_count} * TRDOS_SECTOR_BYTES < screen::SCREEN_BYTES)
        base::fatal(base::MSG_READ_SOURCE, path);
    const std::uint64_t sector =
        std::uint64_t{chosen.first_track} * TRDOS_SECTORS_PER_TRACK + chosen.first_sector;
    screen::ScreenImage screen{};
    read_disk_bytes(source, sector * TRDOS_SECTOR_BYTES, screen, path);
    return screen;
}

}  // namespace mirva::containers
