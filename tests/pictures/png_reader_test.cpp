// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/png_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/byte_source.h"
#include "pictures/jpeg_layout.h"
#include "pictures/jpeg_reader.h"
#include "pictures/spng_library.h"
#include "pictures/turbojpeg_library.h"
#include "support/expect_failure.h"

namespace mirva::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

void append_u32be(Bytes& bytes, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0})
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: length, type, data and the CRC of type and data.
void append_chunk(Bytes& file, const std::string& type, const Bytes& data) {
    append_u32be(file, static_cast<std::uint32_t>(data.size()));
    Bytes checked(type.begin(), type.end());
    checked.insert(checked.end(), data.begin(), data.end());
    file.insert(file.end(), checked.begin(), checked.end());
    append_u32be(file, crc32(checked));
}

// A PNG of 8-bit grey pixels (colour type 0) whose IDAT holds the bytes given.
Bytes png_bytes(std::uint32_t width, std::uint32_t height, const Bytes& image_data) {
    Bytes file{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    append_u32be(header, width);
    append_u32be(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    append_chunk(file, "IHDR", header);
    append_chunk(file, "IDAT", image_data);
    append_chunk(file, "IEND", {});
    return file;
}

// A zlib stream of stored blocks: the data uncompressed, with its Adler-32.
Bytes stored_zlib(const Bytes& data) {
    Bytes stream{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + length == data.size();
        stream.insert(stream.end(), {static_cast<std::uint8_t>(last), std::uint8_t(length & 0xFF),
                                     std::uint8_t(length >> 8), std::uint8_t(~length & 0xFF),
                                     std::uint8_t((~length >> 8) & 0xFF)});
        stream.insert(stream.end(), data.begin() + std::ptrdiff_t(at),
                      data.begin() + std::ptrdiff_t(at + length));
        at += length;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    append_u32be(stream, (b << 16) | a);
    return stream;
}

screen::RgbPicture read(const Bytes& bytes) {
    base::MemorySource source(bytes);
    return read_png_picture(source);
}

TEST(ReadPngPicture, ReadsGreyRowsMadeHere) {
    // Two rows of three pixels, each after its filter byte 0.
    const auto picture = read(png_bytes(3, 2, stored_zlib({0, 0, 128, 255, 0, 7, 8, 9})));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgb,
              (Bytes{0, 0, 0, 128, 128, 128, 255, 255, 255, 7, 7, 7, 8, 8, 8, 9, 9, 9}));
}

TEST(ReadPngPicture, ReadsUpToIendPastAncillaryDamage) {
    // A text chunk after the image data, whose CRC is wrong, is dropped as an ancillary chunk
    // may be; what follows IEND is not read.
    Bytes file = png_bytes(3, 2, stored_zlib({0, 0, 128, 255, 0, 7, 8, 9}));
    const Bytes iend(file.end() - 12, file.end());
    file.resize(file.size() - 12);
    append_chunk(file, "tEXt", {'a', 0, 'b'});
    file[file.size() - 1] ^= 1;
    file.insert(file.end(), iend.begin(), iend.end());
    file.insert(file.end(), {'x', 'y', 'z'});
    EXPECT_EQ(read(file).rgb,
              (Bytes{0, 0, 0, 128, 128, 128, 255, 255, 255, 7, 7, 7, 8, 8, 8, 9, 9, 9}));
}

TEST(ReadPngPicture, NamesEveryKindOfBadFile) {
    const Bytes good = png_bytes(3, 2, stored_zlib({0, 0, 128, 255, 0, 7, 8, 9}));
    struct Case {
        std::string what;
        Bytes bytes;
        std::string_view message;
    };
    Bytes flipped_signature = good;
    flipped_signature[1] = 'p';
    Bytes bad_crc = good;
    bad_crc[29] ^= 1;  // The IHDR's CRC.
    Bytes cut(good.begin(), good.begin() + 40);
    // The file ends with the IDAT's CRC, then IEND: its length 0, its type and its CRC.
    Bytes bad_idat_crc = good;
    bad_idat_crc[good.size() - 13] ^= 1;
    Bytes bad_pixel = good;
    bad_pixel[good.size() - 21] ^= 1;  // The last pixel, before the Adler-32 and the CRC.
    Bytes bad_iend_crc = good;
    bad_iend_crc.back() ^= 1;
    auto cut_by = [&good](std::size_t count) { return Bytes(good.begin(), good.end() - count); };
    const std::vector<Case> cases{
        {"empty", {}, base::MSG_READ_DATA},
        {"seven bytes of signature", Bytes(good.begin(), good.begin() + 7), base::MSG_READ_DATA},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, base::MSG_NOT_PNG},
        {"signature in lower case", flipped_signature, base::MSG_NOT_PNG},
        {"the signature alone", Bytes(good.begin(), good.begin() + 8), base::MSG_READ_DATA},
        {"header CRC wrong", bad_crc, base::MSG_READ_DATA},
        {"cut in the data", cut, base::MSG_READ_DATA},
        {"IDAT CRC wrong", bad_idat_crc, base::MSG_READ_DATA},
        {"a pixel changed", bad_pixel, base::MSG_READ_DATA},
        {"cut after the image data", cut_by(16), base::MSG_READ_DATA},
        {"cut in the IDAT CRC", cut_by(14), base::MSG_READ_DATA},
        {"without IEND", cut_by(12), base::MSG_READ_DATA},
        {"cut in IEND", cut_by(1), base::MSG_READ_DATA},
        {"IEND CRC wrong", bad_iend_crc, base::MSG_READ_DATA},
        {"data not zlib", png_bytes(3, 2, {1, 2, 3, 4, 5, 6}), base::MSG_READ_DATA},
        {"too few rows", png_bytes(3, 2, stored_zlib({0, 1, 2, 3})), base::MSG_READ_DATA},
        {"width 0", png_bytes(0, 2, stored_zlib({0})), base::MSG_READ_DATA},
        {"16385 wide", png_bytes(16385, 1, {}), base::MSG_PICTURE_TOO_LARGE},
        {"16385 high", png_bytes(1, 16385, {}), base::MSG_PICTURE_TOO_LARGE},
        {"past 64 megapixels", png_bytes(16384, 4097, {}), base::MSG_PICTURE_TOO_LARGE},
        {"100000 square", png_bytes(100000, 100000, {}), base::MSG_PICTURE_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FAILURE((void)read(c.bytes), c.message);
    }
}

TEST(ReadJpegPicture, NamesABadSignatureAndDamage) {
    struct Case {
        std::string what;
        Bytes bytes;
        std::string_view message;
    };
    const std::vector<Case> cases{
        {"empty", {}, base::MSG_READ_DATA},
        {"two bytes", {0xFF, 0xD8}, base::MSG_READ_DATA},
        {"a PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, base::MSG_NOT_JPEG},
        {"start of image, then no marker", {0xFF, 0xD8, 0x00, 0x00}, base::MSG_NOT_JPEG},
        {"start of image, then nothing", {0xFF, 0xD8, 0xFF, 0xD9}, base::MSG_READ_DATA},
        {"a frame header cut short",
         {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08},
         base::MSG_READ_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base::MemorySource source(c.bytes);
        EXPECT_FAILURE((void)read_jpeg_picture(source), c.message);
    }
}

// The progressive seed of the fuzzer (a grey picture: one component), its frame's size changed
// and its scans, from the first start of scan to the end of image, written copies times.
Bytes progressive_jpeg(std::uint16_t width, std::uint16_t height, int copies) {
    std::ifstream stream(MIRVA_SOURCE_DIR "/fuzz/corpus/jpeg/progressive.jpg", std::ios::binary);
    Bytes file{std::istreambuf_iterator<char>(stream), {}};
    EXPECT_EQ(file.size(), 703u);
    constexpr std::size_t FRAME = 158;  // SOF2: FF C2, length, precision, height, width.
    EXPECT_EQ(file.at(FRAME + 1), 0xC2);
    file.at(FRAME + 5) = static_cast<std::uint8_t>(height >> 8);
    file.at(FRAME + 6) = static_cast<std::uint8_t>(height & 0xFF);
    file.at(FRAME + 7) = static_cast<std::uint8_t>(width >> 8);
    file.at(FRAME + 8) = static_cast<std::uint8_t>(width & 0xFF);
    const Bytes scans(file.begin() + 224, file.end() - 2);  // The first SOS is at 224.
    file.resize(224);
    for (int copy = 0; copy < copies; ++copy)
        file.insert(file.end(), scans.begin(), scans.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

TEST(ReadJpegPicture, RefusesWhatASmallFileCannotBeDecodedIn) {
    // 16384x4096 (64 megapixels) is within the limit of sizes, but a progressive picture keeps
    // every coefficient, 128 MiB of them, which 700 bytes do not allow.
    const Bytes huge = progressive_jpeg(16384, 4096, 1);
    base::MemorySource huge_source(huge);
    EXPECT_FAILURE((void)read_jpeg_picture(huge_source), base::MSG_PICTURE_TOO_LARGE);
    // Nor do they as the member of an archive of 700 bytes, however long the member.
    Bytes long_member = progressive_jpeg(8192, 4096, 1);
    long_member.resize(long_member.size() + 2'000'000, 0);
    EXPECT_GT(jpeg_coefficient_bytes(decode_jpeg_layout(long_member), 8192, 4096), 64'000'000u);
    base::MemorySource member_source(long_member, 700);
    EXPECT_FAILURE((void)read_jpeg_picture(member_source), base::MSG_PICTURE_TOO_LARGE);
    // The seed has ten scans: eleven copies make 110, past the most that are decoded.
    const Bytes many = progressive_jpeg(16, 16, 11);
    base::MemorySource many_scans(many);
    EXPECT_FAILURE((void)read_jpeg_picture(many_scans), base::MSG_UNSUPPORTED_FEATURE);
    const Bytes hundred = progressive_jpeg(16, 16, 10);
    base::MemorySource hundred_scans(hundred);
    EXPECT_NO_THROW((void)read_jpeg_picture(hundred_scans));
}

TEST(JpegReduction, TakesTheLargestReductionThatStaysAtLeastTheSize) {
    EXPECT_EQ(jpeg_reduction(4000, 3000, {256, 192}), 8);  // 500x375.
    EXPECT_EQ(jpeg_reduction(2048, 1536, {256, 192}), 8);  // 256x192 exactly.
    EXPECT_EQ(jpeg_reduction(2041, 1536, {256, 192}), 8);  // 255.1 rounded up to 256.
    EXPECT_EQ(jpeg_reduction(2040, 1536, {256, 192}), 4);  // 255 at 1/8; 510x384 at 1/4.
    EXPECT_EQ(jpeg_reduction(600, 400, {256, 171}), 2);
    EXPECT_EQ(jpeg_reduction(300, 200, {256, 171}), 1);
    EXPECT_EQ(jpeg_reduction(200, 150, {200, 150}), 1);
}

TEST(PictureLibraries, AreNamedWhenMissingOrTooOld) {
    EXPECT_FAILURE(SpngLibrary("libspng-missing.so.0"),
                   "No se encuentra la biblioteca libspng-missing.so.0");
    EXPECT_FAILURE(TurboJpegLibrary("libturbojpeg-missing.so.0"),
                   "No se encuentra la biblioteca libturbojpeg-missing.so.0");
    // A library without the functions counts as missing.
    EXPECT_FAILURE(SpngLibrary("libc.so.6"), "No se encuentra la biblioteca libc.so.6");
    EXPECT_FAILURE(TurboJpegLibrary("libc.so.6"), "No se encuentra la biblioteca libc.so.6");
}

}  // namespace
}  // namespace mirva::pictures
