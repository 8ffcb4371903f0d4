// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/dsk.h"

#include <algorithm>

#include "base/failure.h"
#include "containers/disk.h"

namespace mirva::containers {

namespace {

inline constexpr std::string_view STANDARD_SIGNATURE = "MV - CPC";
inline constexpr std::string_view EXTENDED_SIGNATURE = "EXTENDED";
inline constexpr std::string_view TRACK_SIGNATURE = "Track-Info";
inline constexpr std::size_t BLOCK_BYTES = 256;  // The disk and each track information block.

// The disk information block: signature and creator, then the cylinder and head counts, the
// standard image's track size, and the extended image's table of track sizes.
inline constexpr std::size_t CYLINDERS_AT = 0x30;
inline constexpr std::size_t HEADS_AT = 0x31;
inline constexpr std::size_t TRACK_BYTES_AT = 0x32;
inline constexpr std::size_t TRACK_PAGES_AT = 0x34;

// A track information block: signature, cylinder, head, the size code of its sectors (128 << N
// bytes), their count, the gap and filler bytes, then 8 bytes a sector: C, H, R (the ID), N,
// two status bytes and, in an extended image, the bytes stored for it. The data of the sectors
// follow the block in the order of the list.
inline constexpr std::size_t SIZE_CODE_AT = 0x14;
inline constexpr std::size_t SECTOR_COUNT_AT = 0x15;
inline constexpr std::size_t SECTOR_LIST_AT = 0x18;
inline constexpr std::size_t SECTOR_INFO_BYTES = 8;
inline constexpr std::size_t MAX_LISTED_SECTORS =
    (BLOCK_BYTES - SECTOR_LIST_AT) / SECTOR_INFO_BYTES;
// The largest size code a controller reads (128 << 8 = 32 KiB); a larger one is damage.
inline constexpr std::uint8_t MAX_SIZE_CODE = 8;

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view text) {
    return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

}  // namespace

DskReader::DskReader(base::ByteSource& source, std::string_view path)
    : source_(source), path_(path) {
    std::array<std::uint8_t, BLOCK_BYTES> header{};
    read_disk_bytes(source_, 0, header, path_);
    image_.extended = starts_with(header, EXTENDED_SIGNATURE);
    if (!image_.extended && !starts_with(header, STANDARD_SIGNATURE))
        base::fatal(base::MSG_READ_SOURCE, path_);
    image_.cylinders = header[CYLINDERS_AT];
    image_.heads = header[HEADS_AT];
    image_.track_bytes = base::little_endian_16(header, TRACK_BYTES_AT);
    std::copy_n(header.begin() + TRACK_PAGES_AT, image_.track_pages.size(),
                image_.track_pages.begin());
}

void DskReader::load_track(std::uint8_t cylinder, std::uint8_t head) {
    if (cylinder >= image_.cylinders || head >= image_.heads)
        base::fatal(base::MSG_READ_SOURCE, path_);
    const std::size_t index = std::size_t{cylinder} * image_.heads + head;
    if (loaded_ == index)
        return;
    loaded_.reset();
    std::uint64_t offset = BLOCK_BYTES;
    if (image_.extended) {
        // Tracks past the table cannot be found; a size of 0 is a track not formatted.
        if (index >= image_.track_pages.size() || image_.track_pages[index] == 0)
            base::fatal(base::MSG_READ_SOURCE, path_);
        for (std::size_t before = 0; before < index; ++before)
            offset += std::uint64_t{image_.track_pages[before]} * BLOCK_BYTES;
        track_size_ = std::uint64_t{image_.track_pages[index]} * BLOCK_BYTES;
    } else {
        offset += std::uint64_t{index} * image_.track_bytes;
        track_size_ = image_.track_bytes;
    }
    if (track_size_ < BLOCK_BYTES)
        base::fatal(base::MSG_READ_SOURCE, path_);
    read_disk_bytes(source_, offset, track_, path_);
    if (!starts_with(track_, TRACK_SIGNATURE))
        base::fatal(base::MSG_READ_SOURCE, path_);
    track_offset_ = offset;
    loaded_ = index;
}

std::optional<std::uint8_t> DskReader::first_sector_id(std::uint8_t cylinder, std::uint8_t head) {
    load_track(cylinder, head);
    if (track_[SECTOR_COUNT_AT] == 0)
        return std::nullopt;
    return track_[SECTOR_LIST_AT + 2];
}

void DskReader::read_sector(std::uint8_t cylinder, std::uint8_t head, std::uint8_t id,
                            std::span<std::uint8_t> out) {
    load_track(cylinder, head);
    // Only the sectors the block has room to list are looked at.
    const std::size_t count = std::min<std::size_t>(track_[SECTOR_COUNT_AT], MAX_LISTED_SECTORS);
    std::uint64_t data_at = BLOCK_BYTES;  // From the start of the track.
    for (std::size_t index = 0; index < count; ++index) {
        auto info = std::span(track_).subspan(SECTOR_LIST_AT + index * SECTOR_INFO_BYTES,
                                              SECTOR_INFO_BYTES);
        // A standard image stores every sector at the track's size; an extended one says what
        // it stores (several copies of a sector that reads differently each time, or part of
        // one). Early writers of extended images left that 0 and stored the whole sector.
        std::uint64_t stored = image_.extended ? base::little_endian_16(info, 6) : 0;
        if (stored == 0) {
            const std::uint8_t size_code = image_.extended ? info[3] : track_[SIZE_CODE_AT];
            if (size_code > MAX_SIZE_CODE)
                base::fatal(base::MSG_READ_SOURCE, path_);
            stored = std::uint64_t{128} << size_code;
        }
        if (info[2] == id) {
            if (out.size() > stored || data_at + out.size() > track_size_)
                base::fatal(base::MSG_READ_SOURCE, path_);
            read_disk_bytes(source_, track_offset_ + data_at, out, path_);
            return;
        }
        data_at += stored;
    }
    base::fatal(base::MSG_READ_SOURCE, path_);
}

}  // namespace mirva::containers
