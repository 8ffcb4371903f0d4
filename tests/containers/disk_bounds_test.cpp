// SPDX-License-Identifier: GPL-3.0-or-later
// Disk images that claim far more than they hold: huge tracks, thousands of sectors, files past
// the end. Each is answered after reading a few kilobytes (the sum of an SCL archive aside), in
// little memory, whatever size the file has.
#include <gtest/gtest.h>
#include <malloc.h>

#include "containers/plus3dos.h"
#include "containers/scl.h"
#include "containers/trd.h"
#include "support/disk_images.h"
#include "support/expect_failure.h"
#include "support/test_card.h"
#include "support/virtual_source.h"

namespace mirva::containers {
namespace {

using testing::Bytes;
using testing::operator+;
using testing::VirtualSource;

// A sparse source that also records the most heap in use at any of its reads.
class WatchedSource final : public base::ByteSource {
public:
    explicit WatchedSource(std::uint64_t size) : inner(size) {}
    std::size_t read(std::span<std::uint8_t> out) override {
        const struct mallinfo2 heap = mallinfo2();
        peak_heap = std::max(peak_heap, heap.uordblks + heap.hblkhd);
        return inner.read(out);
    }
    bool seek(std::uint64_t offset) override { return inner.seek(offset); }
    bool skip(std::uint64_t count) override { return inner.skip(count); }
    std::optional<std::uint64_t> size() override { return inner.size(); }

    VirtualSource inner;
    std::size_t peak_heap = 0;
};

constexpr std::uint64_t FIVE_GB = 5'000'000'000;
constexpr std::size_t FOUR_MB = std::size_t{4} << 20;

std::size_t heap_now() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

TEST(DiskBounds, ATrdImageOfGigabytesIsReadWhereTheCatalogueSays) {
    const auto card = testing::make_test_card();
    WatchedSource source(FIVE_GB);
    // 127 files, the last one the screen on the last track of a 5 GB image (track 255 holds
    // it: a catalogue has one byte for the track).
    Bytes catalogue;
    for (int file = 0; file < 127; ++file)
        catalogue =
            catalogue + Bytes{'f', 'i', 'l', 'e', ' ', ' ', ' ', ' ', 'C', 0, 0, 0, 1, 1, 0, 1};
    catalogue = catalogue + Bytes{'t', 'i',  't',  'l',  'e',  ' ', ' ', ' ',
                                  'C', 0x00, 0x40, 0x00, 0x1B, 27,  15,  255};
    source.inner.put(0, catalogue);
    source.inner.put((255 * 16 + 15) * 256, testing::screen_bytes(card));
    const std::size_t before = heap_now();
    EXPECT_EQ(read_trd_screen(source, "in.trd"), card);
    EXPECT_LE(source.inner.bytes_read, 2048u + 6912u);
    EXPECT_LE(source.peak_heap, before + FOUR_MB);
}

TEST(DiskBounds, AnSclArchiveOfMostSectorsIsSummedThroughOneBuffer) {
    // 255 files of 255 sectors each: 16.6 MB of sectors, summed once for the checksum.
    Bytes head = Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 255};
    for (int file = 0; file < 255; ++file)
        head =
            head + Bytes{'f', 'i', 'l', 'e', ' ', ' ', ' ', ' ', 'C', 0x00, 0x40, 0x00, 0x1B, 255};
    const std::uint64_t end = head.size() + 255ull * 255 * 256;
    for (std::uint64_t size : {end + 4, FIVE_GB}) {
        WatchedSource source(size);
        source.inner.put(0, head);
        // The sum of the bytes: every byte but the zeros of the sectors.
        std::uint32_t sum = 0;
        for (std::uint8_t byte : head)
            sum += byte;
        source.inner.put(end, testing::little_endian_bytes(sum, 4));
        const std::size_t before = heap_now();
        EXPECT_EQ(read_scl_screen(source, "in.scl"), screen::ScreenImage{}) << size;
        EXPECT_LE(source.inner.bytes_read, size == FIVE_GB ? 16384u : end + 4 + 65536) << size;
        EXPECT_LE(source.peak_heap, before + FOUR_MB) << size;
    }
    // The sectors claimed past the end of a short archive.
    base::MemorySource short_source(head);
    EXPECT_FAILURE(read_scl_screen(short_source, "in.scl"), "Error leyendo del fichero in.scl");
}

TEST(DiskBounds, DskTracksOfAnySizeAreFoundWithoutReadingThem) {
    const auto card = testing::make_test_card();
    const Bytes small = testing::dsk_image(
        {{"TITLE", "", testing::plus3dos_file(3, 16384, testing::screen_bytes(card))}});
    const std::size_t track_bytes = 256 + 9 * 512;
    for (std::uint16_t declared : {std::uint16_t{track_bytes}, std::uint16_t{0xFFFF}}) {
        // 255 cylinders of two heads, each track `declared` bytes long: over 4 GB at 0xFFFF.
        WatchedSource source(256 + 255ull * 2 * declared);
        Bytes header(small.begin(), small.begin() + 256);
        header[0x30] = 255;
        header[0x31] = 2;
        header[0x32] = static_cast<std::uint8_t>(declared & 0xFF);
        header[0x33] = static_cast<std::uint8_t>(declared >> 8);
        source.inner.put(0, header);
        // The +3's tracks lie on head 0 of each cylinder.
        for (std::size_t cylinder = 0; 256 + (cylinder + 1) * track_bytes <= small.size();
             ++cylinder) {
            source.inner.put(
                256 + cylinder * 2 * declared,
                Bytes(small.begin() + static_cast<std::ptrdiff_t>(256 + cylinder * track_bytes),
                      small.begin() +
                          static_cast<std::ptrdiff_t>(256 + (cylinder + 1) * track_bytes)));
        }
        const std::size_t before = heap_now();
        EXPECT_EQ(read_dsk_screen(source, "in.dsk"), card) << declared;
        EXPECT_LE(source.inner.bytes_read, 32768u) << declared;
        EXPECT_LE(source.peak_heap, before + FOUR_MB) << declared;
    }
}

TEST(DiskBounds, ADskOfGigabytesOfNothingIsRefusedAtOnce) {
    // Extended: the largest table of the largest tracks; standard: the largest tracks. Zeros
    // where the tracks should be are no track.
    for (bool extended : {false, true}) {
        WatchedSource source(FIVE_GB);
        Bytes header = Bytes(extended ? Bytes{'E', 'X', 'T', 'E', 'N', 'D', 'E', 'D'}
                                      : Bytes{'M', 'V', ' ', '-', ' ', 'C', 'P', 'C'});
        header.resize(256, extended ? 0xFF : 0);
        header[0x30] = 255;
        header[0x31] = 2;
        header[0x32] = 0xFF;
        header[0x33] = 0xFF;
        source.inner.put(0, header);
        EXPECT_FAILURE(read_dsk_screen(source, "in.dsk"), "Error leyendo del fichero in.dsk");
        EXPECT_LE(source.inner.bytes_read, 1024u) << extended;
    }
}

}  // namespace
}  // namespace mirva::containers
