// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/damaged_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/failure.h"
#include "support/archive_files.h"
#include "support/disk_images.h"
#include "support/driver_run.h"
#include "support/snapshot_128k.h"
#include "support/szx_file.h"
#include "support/tape_blocks.h"
#include "support/test_card.h"
#include "support/z80_snapshot.h"

namespace mirva::testing {

namespace {

namespace fs = std::filesystem;

// A small deterministic generator, so every failure can be replayed from its seed.
class Random {
public:
    // A xorshift generator never leaves a zero state, and adding 1 keeps seed 0 from starting
    // there.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // limit must be above zero; the modulo gives a value from 0 to limit - 1.
    std::size_t below(std::size_t limit) { return static_cast<std::size_t>(next() % limit); }

private:
    std::uint64_t state_;
};

// What a damaged file is: the words and the number, as "length 12".
std::string named(const char* what, std::size_t number) {
    return std::string(what).append(" ").append(std::to_string(number));
}

// The card as a plain byte vector, which is the content of a .scr file.
std::vector<std::uint8_t> card_bytes() {
    auto card = make_test_card();
    return {card.begin(), card.end()};
}

}  // namespace

const std::vector<std::string>& every_source_kind() {
    // Built on first use and then shared by every caller.
    static const std::vector<std::string> kinds{
        "scr", "sp",  "sna", "sna128", "sit", "z80", "slt", "szx", "tap", "tzx",
        "pzx", "trd", "scl", "dsk",    "gif", "pcx", "png", "jpg", "zip", "scr.gz"};
    return kinds;
}

std::string extension_of(const std::string& kind) {
    return kind == "sna128" ? "sna" : kind;
}

std::vector<std::uint8_t> valid_file(const std::string& kind, const TemporaryDirectory& dir) {
    auto card = make_test_card();
    if (kind == "scr")
        return card_bytes();
    if (kind == "zip")
        return python_zip({{"card.scr", card_bytes()}}, true);
    if (kind == "scr.gz")
        return python_gzip(card_bytes());
    if (kind == "sna")
        return make_sna(card, 2);
    if (kind == "trd" || kind == "scl") {
        // A BASIC loader, a deleted file and a CODE file before the screen.
        const std::vector<TrdosFile> files{{"boot", 'B', 40, Bytes(40, 0x0D)},
                                           {"\x01"
                                            "ld",
                                            'C', 16384, card_bytes()},
                                           {"code", 'C', 32768, Bytes(700, 0xC9)},
                                           {"title", 'C', 16384, card_bytes()}};
        return kind == "trd" ? trd_image(files) : scl_image(files);
    }
    if (kind == "dsk") {
        // An extended image of a +3 disk: a loader, a headerless file, then the screen.
        return dsk_image({{"DISK", "", plus3dos_file(0, 10, Bytes(300, 0x0D))},
                          {"NOTES", "TXT", Bytes(200, 'a')},
                          {"TITLE", "", plus3dos_file(3, 16384, card_bytes())}},
                         {true});
    }
    if (kind == "sna128")  // Bank 7 shown and paged at 0xC000.
        return make_sna_128(make_banks(card), 2, 0x1F);
    if (kind == "szx") {
        // A 128K machine showing bank 7, its pages compressed.
        auto banks = make_banks(card);
        std::vector<std::vector<std::uint8_t>> chunks{spcr_chunk(3, 0x18)};
        // Only banks 5, 2, 0 and 7 get RAMP chunks, each one compressed.
        for (std::uint8_t page : {5, 2, 0, 7})
            chunks.push_back(ramp_chunk(page, banks[page], true));
        return make_szx(2, chunks);
    }
    if (kind == "sp")
        return make_snapshot_file(card, 38, 34, 5);
    if (kind == "sit")
        return make_snapshot_file(card, 16412, 27, 5);
    if (kind == "tzx") {
        // Blocks of several types before the screen, and a loading screen after it.
        return tzx_header() + Bytes{0x21, 4, 'g', 'a', 'm', 'e', 0x20, 0xE8, 0x03} +
               tzx_turbo_block(Bytes(19, 0)) + tzx_pure_data_block(screen_data(card)) +
               Bytes{0x22, 0x2A, 0, 0, 0, 0} + tzx_screen_info_block(card, 2);
    }
    if (kind == "pzx") {
        return pzx_header() + pzx_block("PULS", {0xFF, 0x80, 0x78, 0x08}) +
               pzx_data_block(Bytes(19, 0)) + pzx_data_block(screen_data(card)) +
               pzx_block("PAUS", {0x60, 0x67, 0x35, 0});
    }
    if (kind == "z80" || kind == "slt") {
        // Version 1, compressed, border 3: the 48K memory of the card's SNA.
        auto sna = make_sna(card, 0);
        // The 48K memory follows the SNA's 27-byte header.
        std::vector<std::uint8_t> memory(sna.begin() + 27, sna.end());
        // 0x20 | (3 << 1) is 0x26: bit 5 marks the memory as compressed and bits 1 to 3 hold
        // border 3.
        return make_z80_v1(memory, 0x20 | (3 << 1));
    }
    // TAP, GIF and PCX: what the driver itself writes for the test card; PNG and JPEG:
    // ImageMagick's file of its GIF.
    const std::string written = kind == "png" || kind == "jpg" ? "gif" : kind;
    write_file(dir / "card.scr", card_bytes());
    // Removing any old output first keeps a file left from an earlier call from passing as the
    // driver's work.
    fs::remove(dir / ("card." + written));
    auto made = run_driver({(dir / "card.scr").string(), (dir / ("card." + written)).string()});
    // EXPECT records a failure without stopping, and the function still goes on to read the
    // output.
    EXPECT_EQ(made.exit_status, 0) << made.standard_error;
    if (written != kind) {
        // convert runs in dir, so card.gif and the output name resolve there.
        auto result = run_program("/usr/bin/convert",
                                  {"card.gif", "-quality", "90", "card." + kind}, dir.path());
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    }
    return read_file(dir / ("card." + kind));
}

std::set<std::string> program_messages(const std::string& source, const std::string& target) {
    using namespace base;
    std::set<std::string> messages;
    for (auto message :
         {MSG_READ_SOURCE, MSG_OPEN_SOURCE, MSG_READ_DATA, MSG_NOT_GIF, MSG_NOT_PCX, MSG_NOT_PNG,
          MSG_NOT_JPEG, MSG_TAP_WITHOUT_SCREEN, MSG_TZX_WITHOUT_SCREEN, MSG_PZX_WITHOUT_SCREEN,
          MSG_UNSUPPORTED_FEATURE, MSG_PICTURE_TOO_LARGE, MSG_NO_MEMORY, MSG_ARCHIVE_WITHOUT_SCREEN,
          MSG_DISK_WITHOUT_SCREEN, MSG_NOT_SPECTRUM}) {
        // Each message is formatted with the source's name and given the line feed the program
        // prints. The set drops any two that come out the same.
        messages.insert(format_message(message, source) + "\n");
    }
    // Only the message for creating the destination names the target.
    messages.insert(format_message(MSG_CREATE_DESTINATION, target) + "\n");
    return messages;
}

void for_each_truncation(const std::vector<std::uint8_t>& valid, const DamagedVisitor& visit) {
    // Cuts away from the edges are kept only at multiples of the stride: 509 for files over 100000
    // bytes, else 61.
    const std::size_t stride = valid.size() > 100000 ? 509 : 61;
    for (std::size_t length = 0; length <= valid.size(); ++length) {
        // For a 1000-byte file, every length from 0 to 511 and from 745 to 1000 is visited, and
        // between them only 549, 610, 671 and 732.
        const bool edge = length < 512 || valid.size() - length < 256;
        if (!edge && length % stride != 0)
            continue;
        // Length 0 gives an empty file, and length valid.size() gives the whole, undamaged one.
        std::vector<std::uint8_t> cut(valid.begin(),
                                      valid.begin() + static_cast<std::ptrdiff_t>(length));
        if (!visit(cut, named("length", length)))
            return;
    }
}

void for_each_damage(const std::vector<std::uint8_t>& valid, std::uint64_t seed,
                     const DamagedVisitor& visit) {
    Random random(seed);
    for (int round = 0; round < 150; ++round) {
        auto damaged = valid;
        // Each round makes one to eight flips. Two flips that hit the same bit undo each other.
        const int flips = 1 + static_cast<int>(random.below(8));
        for (int flip = 0; flip < flips; ++flip) {
            // Half the flips are limited to the first 128 bytes, or to the whole file when it is
            // shorter than that.
            const std::size_t limit =
                random.below(2) ? std::min<std::size_t>(damaged.size(), 128) : damaged.size();
            damaged[random.below(limit)] ^= static_cast<std::uint8_t>(1u << random.below(8));
        }
        // Returning false from visit stops both loops.
        if (!visit(damaged, named("flip round", static_cast<std::size_t>(round))))
            return;
    }
    for (int round = 0; round < 40; ++round) {
        // Both loops draw from one generator, so the noise depends on every flip drawn before it.
        // Its length runs from 0 to valid.size().
        std::vector<std::uint8_t> noise(random.below(valid.size() + 1));
        for (auto& byte : noise)
            byte = static_cast<std::uint8_t>(random.next());
        if (!visit(noise, named("random round", static_cast<std::size_t>(round))))
            return;
    }
}

}  // namespace mirva::testing
