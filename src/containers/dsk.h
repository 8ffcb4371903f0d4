// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/byte_source.h"

namespace mirva::containers {

/// The most tracks an extended DSK image can list: its table of track sizes ends with the
/// 256-byte disk information block.
inline constexpr std::size_t DSK_MAX_EXTENDED_TRACKS = 256 - 0x34;

/// The disk information block of a DSK image, the container of +3 and CPC disks: the standard
/// one ("MV - CPC", every track of one size) or the extended one ("EXTENDED", a size a track).
struct DskImage {
    bool extended = false;
    std::uint8_t cylinders = 0;
    std::uint8_t heads = 0;
    std::uint16_t track_bytes = 0;  // Standard: the size of every track, its header included.
    std::array<std::uint8_t, DSK_MAX_EXTENDED_TRACKS> track_pages{};  // Extended: sizes / 256.
};

/// Reads sectors of a DSK image by cylinder, head and sector ID, as a disk controller finds
/// them. It holds the header of the last track it read, so that reading the sectors of one
/// track reads its header once.
class DskReader {
public:
    /// Takes the source of the image and its name for messages. Fails with "Error leyendo del
    /// fichero %s" when the image does not start with a disk information block.
    DskReader(base::ByteSource& source, std::string_view path);

    const DskImage& image() const { return image_; }

    /// The ID of the first sector the track lists; nothing when the track has none.
    std::optional<std::uint8_t> first_sector_id(std::uint8_t cylinder, std::uint8_t head);

    /// Fills out with the first out.size() bytes of the first sector of the track whose ID is
    /// id. Fails with "Error leyendo del fichero %s" when the track is not in the image or is
    /// damaged, has no such sector, or holds fewer bytes of it.
    void read_sector(std::uint8_t cylinder, std::uint8_t head, std::uint8_t id,
                     std::span<std::uint8_t> out);

private:
    // Reads the header of the track into track_ unless it is there already.
    void load_track(std::uint8_t cylinder, std::uint8_t head);

    base::ByteSource& source_;
    std::string_view path_;
    DskImage image_;
    std::optional<std::size_t> loaded_;  // The index of the track in track_.
    std::uint64_t track_offset_ = 0;
    std::uint64_t track_size_ = 0;
    std::array<std::uint8_t, 256> track_{};
};

}  // namespace mirva::containers
