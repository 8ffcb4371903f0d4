// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/szx.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#define ZLIB_CONST
#include <zlib.h>

#include "base/failure.h"
#include "base/reader.h"

namespace mirva::containers {

namespace {

// The file header: "ZXST", the major and minor version, the machine and a flags byte. Chunks
// follow, each a 4-letter ID, a 32-bit little-endian length and that many bytes.
inline constexpr std::size_t FILE_HEADER_BYTES = 8;
inline constexpr std::array<std::uint8_t, 4> MAGIC{'Z', 'X', 'S', 'T'};
inline constexpr std::size_t MACHINE_OFFSET = 6;
inline constexpr std::array<std::uint8_t, 4> RAMP_ID{'R', 'A', 'M', 'P'};
inline constexpr std::array<std::uint8_t, 4> SPCR_ID{'S', 'P', 'C', 'R'};

// Real snapshots hold a few tens of chunks (64 RAM pages at most, plus the registers and the
// peripherals); a file with more is taken as damaged, so that a chain of empty chunks ends.
inline constexpr std::size_t MAX_CHUNKS = 1024;

// RAMP: flags (16 bits, bit 0 set when the page is zlib-compressed), the page number, the page.
inline constexpr std::size_t RAMP_HEADER_BYTES = 3;
inline constexpr std::uint16_t RAMP_COMPRESSED = 0x0001;

// SPCR: the border colour, the last writes to ports 0x7FFD, 0x1FFD and 0xFE, 4 bytes reserved.
inline constexpr std::size_t SPCR_BYTES = 8;
inline constexpr std::uint8_t BORDER_MASK = 0x07;
inline constexpr std::uint8_t PORT_SHADOW_SCREEN = 0x08;  // Port 0x7FFD bit 3: bank 7 shown.

inline constexpr std::uint8_t SCREEN_PAGE = 5;
inline constexpr std::uint8_t SHADOW_SCREEN_PAGE = 7;

// The bytes of a page past the screen are inflated this many at a time and dropped.
inline constexpr std::size_t REST_BYTES = 4096;
// zlib stores a 16 KB page in at most a few bytes more than the page, so a stream that needs
// more than 64 KB to make one is damaged, whatever length its chunk claims.
inline constexpr std::uint64_t MAX_COMPRESSED_PAGE_BYTES = 65536;

// The machine ids of the header, from 0 on.
inline constexpr std::array<std::string_view, 17> MACHINE_NAMES{
    "16K",    "48K",          "128K",          "+2",       "+2A",      "+3",
    "+3e",    "Pentagon 128", "TC2048",        "TC2068",   "Scorpion", "SE",
    "TS2068", "Pentagon 512", "Pentagon 1024", "48K NTSC", "128Ke"};

inline constexpr std::string_view UNKNOWN_MACHINE = "unknown";

std::string_view machine_name(std::uint8_t machine) {
    if (machine >= MACHINE_NAMES.size())
        return UNKNOWN_MACHINE;
    return MACHINE_NAMES[machine];
}

// True for the machines that have port 0x7FFD; the 16K and 48K Spectrums and the Timex
// machines have no second screen in bank 7, whatever the registers hold.
bool has_port_7ffd(std::uint8_t machine) {
    switch (machine) {
        case 0:   // 16K.
        case 1:   // 48K.
        case 8:   // Timex TC2048.
        case 9:   // Timex TC2068.
        case 12:  // Timex TS2068.
        case 15:  // 48K NTSC.
            return false;
        default:  // 128K, +2, +2A, +3, +3e, Pentagons, Scorpion, SE, 128Ke and later machines.
            return true;
    }
}

struct StoredPage {
    std::uint64_t offset = 0;  // Of the page's bytes, after the RAMP header.
    std::uint64_t stored = 0;
    bool compressed = false;
};

// Ends the inflation whichever way the function that started it returns.
struct Inflation {
    z_stream stream{};
    bool started = false;
    ~Inflation() {
        if (started)
            inflateEnd(&stream);
    }
};

}  // namespace

bool inflate_szx_page(base::Reader stored, std::span<std::uint8_t> start) {
    base::require(!start.empty() && start.size() <= SZX_PAGE_BYTES);
    Inflation inflation;
    if (inflateInit(&inflation.stream) != Z_OK)
        return false;
    inflation.started = true;
    // The bytes past start go through rest and are dropped; one byte more than the page shows a
    // stream that holds more. The input is inflated where the reader holds it.
    std::array<std::uint8_t, REST_BYTES> rest{};
    z_stream& stream = inflation.stream;
    stream.next_out = start.data();
    stream.avail_out = static_cast<uInt>(start.size());
    for (;;) {
        if (stored.remaining() == 0)
            return false;  // The stream goes on past its chunk.
        auto held = stored.peek();
        stream.next_in = held.data();
        stream.avail_in = static_cast<uInt>(held.size());  // At most a buffer.
        if (stream.avail_out == 0) {
            stream.next_out = rest.data();
            stream.avail_out = static_cast<uInt>(
                std::min<std::uint64_t>(rest.size(), SZX_PAGE_BYTES + 1 - stream.total_out));
        }
        int status = inflate(&stream, Z_NO_FLUSH);
        stored.consume(held.size() - stream.avail_in);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK || stream.total_out > SZX_PAGE_BYTES)
            return false;
    }
    return stream.total_out == SZX_PAGE_BYTES;
}

screen::ScreenImage read_szx_screen(base::ByteSource& source, std::string_view path,
                                    std::uint8_t& border_colour, screen::SourceInfo* info) {
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    const auto header = in.array<FILE_HEADER_BYTES>();
    in.check(std::equal(MAGIC.begin(), MAGIC.end(), header.begin()), "no ZXST signature");
    bool paged_machine = has_port_7ffd(header[MACHINE_OFFSET]);

    // The registers may come before or after the pages, so the chunks are walked until both the
    // registers and the page they choose are known, and the page is read last. A file that
    // lacks either ends in a short read.
    std::optional<std::array<std::uint8_t, SPCR_BYTES>> registers;
    std::array<std::optional<StoredPage>, 2> pages{};  // Pages 5 and 7, the first of each.
    auto wanted_page = [&]() -> std::optional<StoredPage>& {
        bool shadow = paged_machine && ((*registers)[1] & PORT_SHADOW_SCREEN) != 0;
        return pages[shadow ? 1 : 0];
    };
    for (std::size_t chunks = 0; !registers || !wanted_page(); ++chunks) {
        in.check(chunks < MAX_CHUNKS, "too many chunks");
        const auto id = in.array<4>();
        // A chunk that runs past the end of the file is damaged.
        base::Reader chunk = in.block(in.u32());
        if (id == SPCR_ID && !registers) {
            registers = chunk.array<SPCR_BYTES>();
        } else if (id == RAMP_ID) {
            const auto ramp = chunk.array<RAMP_HEADER_BYTES>();
            std::uint8_t page = ramp[2];
            if (page == SCREEN_PAGE || page == SHADOW_SCREEN_PAGE) {
                auto& slot = pages[page == SCREEN_PAGE ? 0 : 1];
                if (!slot) {
                    slot = StoredPage{chunk.position(), chunk.remaining(),
                                      (base::little_endian_16(ramp) & RAMP_COMPRESSED) != 0};
                }
            }
        }
        in.seek(chunk.end());
    }

    border_colour = static_cast<std::uint8_t>((*registers)[0] & BORDER_MASK);
    const StoredPage& page = *wanted_page();
    if (info != nullptr) {
        info->machine = machine_name(header[MACHINE_OFFSET]);
        info->bank = &wanted_page() == &pages[1] ? SHADOW_SCREEN_PAGE : SCREEN_PAGE;
        info->border = border_colour;
    }
    screen::ScreenImage screen{};
    in.seek(page.offset);
    if (page.compressed) {
        in.check(
            inflate_szx_page(in.block(std::min(page.stored, MAX_COMPRESSED_PAGE_BYTES)), screen),
            "a damaged compressed page");
    } else {
        // A plain page holds all its 16384 bytes, of which the screen is the start.
        in.check(page.stored >= SZX_PAGE_BYTES, "a plain page shorter than a page");
        in.read(screen);
    }
    return screen;
}

}  // namespace mirva::containers
