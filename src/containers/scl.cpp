// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/scl.h"

#include <array>
#include <optional>

#include "base/failure.h"
#include "containers/trd.h"

namespace mirva::containers {

namespace {

inline constexpr std::array<std::uint8_t, 8> SCL_SIGNATURE{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};
inline constexpr std::size_t HEADER_BYTES = SCL_SIGNATURE.size() + 1;  // And the file count.
inline constexpr std::size_t CHECKSUM_BYTES = 4;

// A file and the offset of its first sector in the archive.
struct SclFile {
    DiskFile file;
    std::uint8_t sector_count = 0;
    std::uint64_t offset = 0;
};

// Sums the bytes before offset and compares the sum with the 32-bit number at offset. At most
// 9 + 255 * 14 + 255 * 255 * 256 bytes (under 17 MB) are summed, through one buffer.
bool checksum_holds(base::ByteSource& source, std::uint64_t size, std::uint64_t offset) {
    if (!source.seek(0))
        return false;
    if (size < offset + CHECKSUM_BYTES)
        return false;
    std::array<std::uint8_t, 4096> chunk{};
    std::uint32_t sum = 0;
    for (std::uint64_t left = offset; left > 0;) {
        auto part = std::span(chunk).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), left)));
        if (!source.read_all(part))
            return false;
        for (std::uint8_t byte : part)
            sum += byte;
        left -= part.size();
    }
    std::array<std::uint8_t, CHECKSUM_BYTES> stored{};
    return source.read_all(stored) && base::little_endian_32(stored) == sum;
}

std::vector<SclFile> read_files(base::ByteSource& source, std::string_view path) {
    std::array<std::uint8_t, HEADER_BYTES> header{};
    read_disk_bytes(source, 0, header, path);
    if (!std::equal(SCL_SIGNATURE.begin(), SCL_SIGNATURE.end(), header.begin()))
        base::fatal(base::MSG_READ_SOURCE, path);
    const std::size_t count = header[SCL_SIGNATURE.size()];
    std::vector<std::uint8_t> catalogue(count * TRDOS_ENTRY_FIELDS_BYTES);
    read_disk_bytes(source, HEADER_BYTES, catalogue, path);

    std::vector<SclFile> files;
    std::uint64_t offset = HEADER_BYTES + catalogue.size();
    for (std::size_t index = 0; index < count; ++index) {
        auto entry = std::span(catalogue)
                         .subspan(index * TRDOS_ENTRY_FIELDS_BYTES)
                         .first<TRDOS_ENTRY_FIELDS_BYTES>();
        // A name that starts with byte 1 is a deleted file, as in a catalogue on a disk; its
        // sectors are there all the same.
        if (entry[0] != 1)
            files.push_back({decode_trdos_entry(entry), entry[13], offset});
        offset += std::uint64_t{entry[13]} * TRDOS_SECTOR_BYTES;
    }
    // Where the file ends right after the sectors and 4 bytes more, those are the sum; a file
    // that ends elsewhere has none (cut short, or with bytes after it that are not read).
    std::optional<std::uint64_t> size = source.size();
    if (size && *size == offset + CHECKSUM_BYTES && !checksum_holds(source, *size, offset))
        base::fatal(base::MSG_READ_SOURCE, path);
    return files;
}

// The files of the catalogue, without where they lie.
std::vector<DiskFile> files_of(const std::vector<SclFile>& located) {
    std::vector<DiskFile> files;
    files.reserve(located.size());
    for (const SclFile& each : located)
        files.push_back(each.file);
    return files;
}

}  // namespace

std::vector<DiskFile> read_scl_catalogue(base::ByteSource& source, std::string_view path) {
    return files_of(read_files(source, path));
}

screen::ScreenImage read_scl_screen(base::ByteSource& source, std::string_view path,
                                    screen::SourceInfo* info) {
    std::vector<SclFile> located = read_files(source, path);
    std::optional<std::size_t> found = choose_disk_screen(files_of(located), info);
    if (!found)
        base::error(base::MSG_DISK_WITHOUT_SCREEN);
    const SclFile& chosen = located[*found];
    if (std::size_t{chosen.sector_count} * TRDOS_SECTOR_BYTES < screen::SCREEN_BYTES)
        base::fatal(base::MSG_READ_SOURCE, path);
    screen::ScreenImage screen{};
    read_disk_bytes(source, chosen.offset, screen, path);
    return screen;
}

}  // namespace mirva::containers
