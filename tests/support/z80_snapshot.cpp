// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/z80_snapshot.h"

#include <algorithm>
#include <array>

namespace mirva::testing {

namespace {

// Opens a packed run, written ED ED count value.
constexpr std::uint8_t MARK = 0xED;
constexpr std::size_t PAGE_BYTES = 16384;
constexpr std::size_t MEMORY_48K_BYTES = 3 * PAGE_BYTES;

// Little-endian: 0x8000 becomes 00 80.
void put_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::vector<std::uint8_t> pack_z80(std::span<const std::uint8_t> memory) {
    std::vector<std::uint8_t> packed;
    std::size_t i = 0;
    while (i < memory.size()) {
        std::uint8_t value = memory[i];
        std::size_t run = 1;
        // The count is one byte, so runs stop at 255: 300 zeros pack as ED ED FF 00, then ED ED 2D
        // 00.
        while (i + run < memory.size() && memory[i + run] == value && run < 255)
            ++run;
        // Five equal bytes pack into four, while four would gain nothing; two 0xED are packed
        // because as literals they would read as a marker.
        if (run >= 5 || (value == MARK && run >= 2)) {
            packed.insert(packed.end(), {MARK, MARK, static_cast<std::uint8_t>(run), value});
            i += run;
        } else if (value == MARK) {
            // A single 0xED: the next byte is copied as it is, so that it cannot open a run.
            packed.push_back(value);
            ++i;
            // A 0xED as the last byte has nothing after it to copy.
            if (i < memory.size())
                packed.push_back(memory[i++]);
        } else {
            packed.push_back(value);
            ++i;
        }
    }
    return packed;
}

std::vector<std::uint8_t> memory_48k(const screen::ScreenImage& screen) {
    std::vector<std::uint8_t> memory(MEMORY_48K_BYTES);
    // Every third 300-byte stretch is zero and the rest is i * 13 as a byte (i = 300 gives 60), so
    // packing meets both long runs and changing bytes; the screen then fills the start.
    for (std::size_t i = screen.size(); i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>((i / 300) % 3 == 0 ? 0 : i * 13);
    std::copy(screen.begin(), screen.end(), memory.begin());
    return memory;
}

std::vector<std::uint8_t> make_z80_v1(std::span<const std::uint8_t> memory, std::uint8_t flags) {
    std::vector<std::uint8_t> body;
    if ((flags & 0x20) != 0) {
        body = pack_z80(memory);
        body.insert(body.end(), {0x00, MARK, MARK, 0x00});
    } else {
        body.assign(memory.begin(), memory.end());
    }
    std::vector<std::uint8_t> file(30 + body.size(), 0);
    put_u16(file, 6, 0x8000);  // A non-zero program counter marks version 1.
    file[12] = flags;
    std::copy(body.begin(), body.end(), file.begin() + 30);
    return file;
}

Z80Block packed_block(std::uint8_t page, std::span<const std::uint8_t> memory) {
    Z80Block block{0, page, pack_z80(memory)};
    // Set after packing: the packed byte count, not 16384.
    block.length = static_cast<std::uint16_t>(block.data.size());
    return block;
}

Z80Block plain_block(std::uint8_t page, std::span<const std::uint8_t> memory) {
    return {0xFFFF, page, {memory.begin(), memory.end()}};
}

std::vector<std::uint8_t> make_z80_paged(std::uint16_t additional_length, std::uint8_t flags,
                                         const std::vector<Z80Block>& blocks) {
    // 30 header bytes, the additional header's 2-byte length at offset 30, then that header; the
    // program counter at offset 6 stays 0.
    std::vector<std::uint8_t> file(32 + additional_length, 0);
    file[12] = flags;
    put_u16(file, 30, additional_length);
    // With a length under 2 the additional header has no room for the counter.
    if (additional_length >= 2)
        put_u16(file, 32, 0x8000);  // The program counter lives in the additional header.
    for (const auto& block : blocks) {
        // Each block is its length little-endian and its page, then its data; the length is
        // written as stored, not checked against the data.
        std::size_t at = file.size();
        file.resize(at + 3);
        put_u16(file, at, block.length);
        file[at + 2] = block.page;
        file.insert(file.end(), block.data.begin(), block.data.end());
    }
    return file;
}

std::vector<std::uint8_t> screen_page(const screen::ScreenImage& screen) {
    std::vector<std::uint8_t> page(PAGE_BYTES);
    std::copy(screen.begin(), screen.end(), page.begin());
    return page;
}

screen::ScreenImage make_all_ed_screen() {
    screen::ScreenImage screen{};
    screen.fill(MARK);
    return screen;
}

screen::ScreenImage make_ed_pairs_screen() {
    screen::ScreenImage screen{};
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = i % 3 == 2 ? static_cast<std::uint8_t>(i / 3) : MARK;
    return screen;
}

screen::ScreenImage make_ed_before_runs_screen() {
    // One pattern packs as ED 00 (the byte after a single 0xED copied), ED ED 05 00, ED ED 03 ED,
    // 01, ED 05 (copied), then the four 5s left as literals.
    constexpr std::array<std::uint8_t, 17> pattern{MARK, 0, 0,    0, 0, 0, 0, MARK, MARK,
                                                   MARK, 1, MARK, 5, 5, 5, 5, 5};
    screen::ScreenImage screen{};
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = pattern[i % pattern.size()];
    screen.back() = MARK;
    return screen;
}

}  // namespace mirva::testing
