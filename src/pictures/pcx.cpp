// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/pcx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "base/failure.h"
#include "base/memory_budget.h"
#include "pictures/file_palette.h"
#include "screen/written_rows.h"

namespace mirva::pictures {

namespace {

// Header fields, by offset. Numbers are little-endian.
inline constexpr std::size_t MANUFACTURER = 0;  // 10 for every PCX file.
inline constexpr std::size_t VERSION = 1;       // 5: the version with a 256-colour palette.
inline constexpr std::size_t ENCODING = 2;      // 0 raw, anything else run-length.
inline constexpr std::size_t BITS_PER_PIXEL = 3;
inline constexpr std::size_t X_MIN = 4;
inline constexpr std::size_t Y_MIN = 6;
inline constexpr std::size_t X_MAX = 8;
inline constexpr std::size_t Y_MAX = 10;
inline constexpr std::size_t COLOUR_PLANES = 65;
inline constexpr std::size_t BYTES_PER_LINE = 66;

inline constexpr std::uint8_t RUN_MARK = 0xC0;   // Count byte: 11cc cccc, 0..63 repeats.
inline constexpr std::uint8_t RUN_COUNT = 0x3F;  // Count byte, the count bits.
inline constexpr std::size_t LONGEST_RUN = 63;

using Header = std::array<std::uint8_t, PCX_HEADER_BYTES>;

int field_u16(const Header& header, std::size_t offset) {
    return base::little_endian_16(header, offset);
}

// Hands out the bytes of the pixel data one at a time from what the reader holds, so that data
// of any length are decoded in a fixed amount of memory and only as far as the picture needs.
class DataCursor {
public:
    explicit DataCursor(base::Reader& data) : data_(data) {}

    // Takes the next byte; false at the end of the data.
    bool next(std::uint8_t& byte) {
        if (position_ == held_.size()) {
            data_.consume(position_);
            held_ = data_.peek();
            position_ = 0;
            if (held_.empty())
                return false;
        }
        byte = held_[position_++];
        return true;
    }

private:
    base::Reader& data_;
    std::span<const std::uint8_t> held_;
    std::size_t position_ = 0;
};

// Places decoded values at their pixels: whole lines of bytes_per_line values whose first
// width are kept, or one continuous stream.
class PixelPlacer {
public:
    PixelPlacer(const PcxLayout& layout, std::span<std::uint8_t> pixels)
        : width_(static_cast<std::uint64_t>(layout.width)),
          line_length_(layout.bytes_per_line),
          by_lines_(layout.bytes_per_line >= width_),
          pixels_(pixels) {
        auto height = static_cast<std::uint64_t>(layout.height);
        total_ = by_lines_ ? height * line_length_ : height * width_;
    }

    bool full() const { return placed_ >= total_; }

    // Places count copies of value; stops when the picture is complete.
    void place(std::uint8_t value, std::uint64_t count) {
        while (count > 0 && !full()) {
            std::uint64_t pixel = placed_;
            std::uint64_t span = total_ - placed_;
            bool kept = true;
            if (by_lines_) {
                std::uint64_t line = placed_ / line_length_;
                std::uint64_t column = placed_ % line_length_;
                kept = column < width_;
                pixel = line * width_ + column;
                span = kept ? width_ - column : line_length_ - column;
            }
            std::uint64_t taken = std::min(count, span);
            if (kept) {
                // pixel + taken <= width x height <= pixels.size(), checked by the caller.
                auto first = pixels_.begin() + static_cast<std::ptrdiff_t>(pixel);
                std::fill_n(first, static_cast<std::ptrdiff_t>(taken), value);
            }
            placed_ += taken;
            count -= taken;
        }
    }

private:
    std::uint64_t width_;
    std::uint64_t line_length_;
    bool by_lines_;
    std::span<std::uint8_t> pixels_;
    std::uint64_t total_ = 0;
    std::uint64_t placed_ = 0;
};

void append_spectrum_colours(std::vector<std::uint8_t>& file) {
    constexpr auto colours = spectrum_colour_bytes();
    file.insert(file.end(), colours.begin(), colours.end());
}

void append_u16(std::vector<std::uint8_t>& file, unsigned value) {
    file.push_back(static_cast<std::uint8_t>(value & 0xFF));
    file.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

void decode_pcx_pixels(base::Reader& data, const PcxLayout& layout,
                       std::span<std::uint8_t> pixels) {
    base::require(layout.width >= 0 && layout.height >= 0);
    base::require(screen::within_limit(static_cast<std::uint64_t>(layout.width),
                                       static_cast<std::uint64_t>(layout.height),
                                       screen::RESIZE_LIMIT));
    base::require(pixels.size() >=
                  static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height));
    if (layout.width == 0 || layout.height == 0)
        return;
    DataCursor cursor(data);
    PixelPlacer placer(layout, pixels);
    std::uint8_t byte = 0;
    while (!placer.full() && cursor.next(byte)) {
        if (!layout.run_length || (byte & RUN_MARK) != RUN_MARK) {
            placer.place(byte, 1);
            continue;
        }
        std::uint8_t value = 0;
        if (!cursor.next(value))
            break;  // A count byte at the very end of the data has no value to repeat.
        placer.place(value, byte & RUN_COUNT);  // A count of 0 places nothing.
    }
}

screen::Picture read_pcx_picture(base::ByteSource& source, screen::Palette& picture_palette,
                                 screen::PictureLimit limit, screen::SourceInfo* info) {
    base::Reader in(source, base::MSG_READ_DATA);
    const auto header = in.array<PCX_HEADER_BYTES>();
    if (header[MANUFACTURER] != 10 || header[VERSION] != 5)
        base::error(base::MSG_NOT_PCX);
    in.check(header[BITS_PER_PIXEL] == 8, "bits per pixel other than 8");
    const int width = field_u16(header, X_MAX) - field_u16(header, X_MIN) + 1;
    const int height = field_u16(header, Y_MAX) - field_u16(header, Y_MIN) + 1;
    if (width > limit.width || height > limit.height)
        base::error(base::MSG_PICTURE_TOO_LARGE);
    // A maximum below its minimum gives no picture at all; such a header is refused. A size of
    // 0 is an empty picture.
    in.check(width >= 0 && height >= 0, "a maximum below its minimum");
    if (!screen::within_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                              limit))
        base::error(base::MSG_PICTURE_TOO_LARGE);
    in.check(header[COLOUR_PLANES] == 1, "colour planes other than 1");

    // The pixel data fill the file from the header to the palette marker and the 256 colours at
    // its end; at least one byte of data is required.
    in.check(in.end() > PCX_HEADER_BYTES + PCX_PALETTE_BYTES, "no pixel data");
    in.seek(in.end() - PCX_PALETTE_BYTES);
    const auto palette_bytes = in.array<PCX_PALETTE_BYTES>();
    in.check(palette_bytes[0] == PCX_PALETTE_MARKER, "no palette marker");
    load_file_colours(std::span(palette_bytes).subspan(1), picture_palette);
    if (info != nullptr) {
        info->colour_type = "indexed";
        info->palette_colours = 256;
    }

    screen::Picture picture;
    picture.width = width;
    picture.height = height;
    if (width == 0 || height == 0)
        return picture;
    // A picture larger than a frame, taken only to be scaled down, gets a buffer of its size,
    // within what a file of this size may take.
    const auto pixel_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixel_count > picture.pixels.size()) {
        if (pixel_count > base::reader_budget(source.file_size().value_or(in.end())))
            base::error(base::MSG_PICTURE_TOO_LARGE);
        picture.pixels.resize(pixel_count);
    }
    in.seek(PCX_HEADER_BYTES);
    base::Reader data = in.block(in.end() - PCX_HEADER_BYTES - PCX_PALETTE_BYTES);
    PcxLayout layout{width, height, static_cast<std::size_t>(field_u16(header, BYTES_PER_LINE)),
                     header[ENCODING] != 0};
    decode_pcx_pixels(data, layout, picture.pixels);
    return picture;
}

namespace {

// The first pixel from pixel on (up to end) that differs from value, skipping eight equal ones
// at a time.
const std::uint8_t* run_end(const std::uint8_t* pixel, const std::uint8_t* end,
                            std::uint8_t value) {
    const std::uint64_t pattern = value * std::uint64_t{0x0101010101010101};
    for (; end - pixel >= 8; pixel += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, pixel, sizeof eight);
        if (const std::uint64_t differ = eight ^ pattern; differ != 0) {
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                        : std::countl_zero(differ);
            return pixel + bits / 8;
        }
    }
    while (pixel != end && *pixel == value)
        ++pixel;
    return pixel;
}

// Writes the run-length coding of the width pixels from row at out, at most two bytes a pixel;
// returns the end of what it wrote.
std::uint8_t* encode_row(const std::uint8_t* row, std::size_t width, std::uint8_t* out) {
    const std::uint8_t* const end = row + width;
    const std::uint8_t* pixel = row;
    while (pixel != end) {
        const std::uint8_t value = *pixel;
        const std::uint8_t* next = pixel + 1;
        if (next != end && *next == value)
            next = run_end(next + 1, end, value);
        auto run = static_cast<std::size_t>(next - pixel);
        for (; run > LONGEST_RUN; run -= LONGEST_RUN) {
            *out++ = RUN_MARK | LONGEST_RUN;
            *out++ = value;
        }
        if (run != 1 || value >= RUN_MARK)
            *out++ = static_cast<std::uint8_t>(RUN_MARK | run);
        *out++ = value;
        pixel = next;
    }
    return out;
}

// Writes the file of size.height rows of size.width pixels, one row at a time, so that a screen
// need not be rendered whole first: code_row(y, out) writes the coding of row y at out (at most
// two bytes a pixel, and it may store up to eight bytes past its end) and returns its end.
template <typename CodeRow>
std::vector<std::uint8_t> encode_file(screen::PictureSize size, CodeRow code_row) {
    const auto width = static_cast<std::size_t>(size.width);  // Even at every scale.
    std::vector<std::uint8_t> file;
    // The longest file: every pixel a count byte and a value. Room set aside is not touched
    // until it is written.
    file.reserve(PCX_HEADER_BYTES + 2 * width * static_cast<std::size_t>(size.height) + 8 +
                 PCX_PALETTE_BYTES);
    for (std::uint8_t byte : {10, 5, 1, 8})  // PCX, version 5, run-length, 8 bits.
        file.push_back(byte);
    append_u16(file, 0);                                       // xmin
    append_u16(file, 0);                                       // ymin
    append_u16(file, static_cast<unsigned>(size.width - 1));   // xmax
    append_u16(file, static_cast<unsigned>(size.height - 1));  // ymax
    append_u16(file, screen::SCREEN_WIDTH);                    // Horizontal resolution.
    append_u16(file, screen::SCREEN_HEIGHT);                   // Vertical resolution.
    append_spectrum_colours(file);                             // The 16-colour palette.
    file.push_back(0);                                         // Reserved.
    file.push_back(1);                                         // One colour plane.
    append_u16(file, static_cast<unsigned>(size.width));       // Bytes per line.
    append_u16(file, 1);                                       // Palette type: colour.
    file.resize(PCX_HEADER_BYTES, 0);

    // Runs of 1 to 63 pixels, never across the end of a line. A single pixel below 0xC0 stands
    // for itself; any other value needs a count byte. Each row is coded straight into room
    // added for its longest coding, which is then cut to what was written.
    for (int y = 0; y < size.height; ++y) {
        const std::size_t written = file.size();
        file.resize(written + 2 * width + 8);
        std::uint8_t* const first = file.data() + written;
        file.resize(written + static_cast<std::size_t>(code_row(y, first) - first));
    }

    // The 256-colour palette: the Spectrum colours, then black.
    file.push_back(PCX_PALETTE_MARKER);
    append_spectrum_colours(file);
    file.resize(file.size() + 3 * (256 - screen::spectrum_palette.size()), 0);
    return file;
}

}  // namespace

std::vector<std::uint8_t> encode_pcx(const screen::PictureRows& rows, screen::PictureSize size) {
    return encode_file(size, [&rows, size](int y, std::uint8_t* out) {
        const std::span<const std::uint8_t> row = rows(y);
        base::require(row.size() == static_cast<std::size_t>(size.width));
        return encode_row(row.data(), row.size(), out);
    });
}

std::vector<std::uint8_t> write_pcx_screen(const screen::ScreenImage& screen,
                                           std::uint8_t border_colour,
                                           const screen::Options& options) {
    // A PCX file holds one picture: the driver refuses --flash before this is reached.
    base::require(!options.flash);
    const screen::PictureSize size = screen::written_size(options);
    const screen::WrittenRows rows(screen, border_colour, options, false);
    return encode_file(size, [&rows](int y, std::uint8_t* out) {
        const std::span<const std::uint8_t> row = rows(y);
        return encode_row(row.data(), row.size(), out);
    });
}

}  // namespace mirva::pictures
