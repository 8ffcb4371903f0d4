// SPDX-License-Identifier: GPL-3.0-or-later
// The edges of tapes played by machine::TapeSignal against libspectrum's (version 1.5, the one
// Fuse plays tapes with): the level changes of both, at the same T-states, for every kind of
// block. Where libspectrum reads no such block (TZX calls and CSW blocks) or plays one
// differently on purpose, the tape is compared with one that libspectrum plays as intended.
#include <gtest/gtest.h>
#include <libspectrum.h>
#include <zlib.h>

#include "support/tape_sounds.h"

namespace mirva::testing {
namespace {

using machine::TapeFormat;

// The level changes of a file played by libspectrum, read as Fuse reads them: each edge sets
// the level as it comes (toggles it, unless it says otherwise), and the next one comes its
// length later; after a stop the deck is started again resume_after later.
std::vector<Edge> libspectrum_edges(const Bytes& file, libspectrum_id_t type, bool is_48k,
                                    std::uint64_t resume_after = 1'000'000) {
    static const bool initialised = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    EXPECT_TRUE(initialised);
    libspectrum_tape* tape = libspectrum_tape_alloc();
    std::vector<Edge> edges;
    if (libspectrum_tape_read(tape, file.data(), file.size(), type, nullptr) !=
        LIBSPECTRUM_ERROR_NONE) {
        ADD_FAILURE() << "libspectrum cannot read the tape";
        libspectrum_tape_free(tape);
        return edges;
    }
    std::uint64_t now = 0;
    bool level = false;
    for (int count = 0; count < 2'000'000; ++count) {
        libspectrum_dword length = 0;
        int flags = 0;
        if (libspectrum_tape_get_next_edge(&length, &flags, tape) != LIBSPECTRUM_ERROR_NONE) {
            ADD_FAILURE() << "libspectrum fails to play the tape";
            break;
        }
        if (!(flags & LIBSPECTRUM_TAPE_FLAGS_NO_EDGE)) {
            if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_LOW)
                level = false;
            else if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_HIGH)
                level = true;
            else
                level = !level;
        }
        // Changes at one T-state count once, as their net effect.
        if (!edges.empty() && edges.back().time == now) {
            const bool before = edges.size() >= 2 && edges[edges.size() - 2].level;
            if (level == before)
                edges.pop_back();
            else
                edges.back().level = level;
        } else if (level != (!edges.empty() && edges.back().level)) {
            edges.push_back({now, level});
        }
        if (flags & LIBSPECTRUM_TAPE_FLAGS_TAPE)
            break;
        const bool stop = (flags & LIBSPECTRUM_TAPE_FLAGS_STOP) ||
                          ((flags & LIBSPECTRUM_TAPE_FLAGS_STOP48) && is_48k);
        now += stop ? resume_after : length;
    }
    libspectrum_tape_free(tape);
    return edges;
}

Bytes tzx(std::initializer_list<Bytes> blocks) {
    Bytes file = tzx_header();
    for (const Bytes& block : blocks)
        file = file + block;
    return file;
}

Bytes pzx(std::initializer_list<Bytes> blocks) {
    Bytes file = pzx_header();
    for (const Bytes& block : blocks)
        file = file + block;
    return file;
}

Bytes tap_block(const Bytes& data) {
    return little_endian_bytes(data.size(), 2) + data;
}

Bytes counting(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + 37 * i);
    return bytes;
}

// A CSW file, version 2: the signature, version, sample rate, pulse count, compression
// (1 RLE, 2 Z-RLE), flags, no header extension, the encoding program's name, the data.
Bytes csw_file(std::uint32_t rate, std::uint8_t compression, std::uint32_t pulses,
               const Bytes& data) {
    const std::string_view signature = "Compressed Square Wave\x1A";
    return Bytes(signature.begin(), signature.end()) + Bytes{2, 0} + little_endian_bytes(rate, 4) +
           little_endian_bytes(pulses, 4) + Bytes{compression, 0, 0} + Bytes(16, 'm') + data;
}

Bytes zlib_compressed(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, data.data(), data.size()), Z_OK);
    packed.resize(size);
    return packed;
}

struct EdgeCase {
    const char* name;
    TapeFormat format;
    Bytes tape;  // Played by machine::TapeSignal.
    libspectrum_id_t type;
    Bytes reference;  // Played by libspectrum: the same tape unless said otherwise.
    bool is_48k = true;
    // libspectrum ends a tape whose last block is a CSW recording at the start of its last
    // pulse; a TZX CSW block ends it, as any block before a pause does: this long after.
    std::uint64_t last_pulse = 0;
};

std::vector<EdgeCase> edge_cases() {
    const Bytes header = Bytes{0x00, 0x03} + Bytes(10, 'a') + Bytes{5, 0, 0, 0x80, 0, 0, 0x22};
    const Bytes data = Bytes{0xFF} + counting(40, 3);
    const std::vector<Symbol> rom_pilot{{0, {2168}}, {0, {667, 735}}};
    const std::vector<Symbol> rom_bits{{0, {855, 855}}, {0, {1710, 1710}}};
    // First pulses that keep the level, force it low, force it high, or change it.
    const std::vector<Symbol> odd_bits{
        {1, {400, 300}}, {2, {500}}, {3, {600, 200, 100}}, {0, {0, 700}}};
    const Bytes rle = Bytes{5, 17, 0, 0, 0, 0, 0, 200, 0, 0x10, 0x27, 0, 0, 3, 1, 1, 9};
    const auto pzx_blocks = [](const Bytes& stop) {
        return pzx(
            {pzx_pulses({{1, 0}, {30, 2168}, {1, 667}, {1, 735}}),
             pzx_data(false, 13, 945, {855, 855}, {1710, 1710}, Bytes{0xB4, 0x50}),
             pzx_pause(7000, true), pzx_pulses({{2, 100000}, {1, 40000}, {3, 7}}),
             pzx_browse("level 2"), pzx_data(true, 8, 0, {300, 300, 300}, {600}, Bytes{0x96}),
             pzx_pause(3500, false), pzx_data(false, 3, 77, {0, 500}, {250, 250}, Bytes{0x40}),
             stop, pzx_pulses({{4, 1000}})});
    };
    std::vector<EdgeCase> cases{
        {"Tap",
         TapeFormat::TAP,
         tap_block(header) + tap_block(data) + tap_block(Bytes{0x7F}),
         LIBSPECTRUM_ID_TAPE_TAP,
         {}},
        {"StandardSpeed",
         TapeFormat::TZX,
         tzx({tzx_rom_block(header, 0), tzx_rom_block(data, 1500), tzx_rom_block({}, 2)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"TurboSpeed",
         TapeFormat::TZX,
         tzx({tzx_turbo({1000, 300, 400, 500, 900, 21}, 3, 7, counting(5, 1)),
              tzx_turbo({2168, 667, 735, 855, 1710, 0}, 8, 0, counting(3, 9)),
              tzx_turbo({800, 200, 250, 300, 600, 4}, 1, 1, counting(1, 0x80))}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"PureData",
         TapeFormat::TZX,
         tzx({tzx_pure_data(600, 1200, 5, 2, counting(4, 7)),
              tzx_pure_data(300, 900, 8, 0, counting(2, 1)), tzx_pure_tone(500, 2)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"ToneAndPulses",
         TapeFormat::TZX,
         tzx({tzx_pure_tone(700, 11), tzx_pulses({300, 400, 0, 500, 65535}), tzx_pure_tone(1, 1)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"DirectRecording",
         TapeFormat::TZX,
         tzx({tzx_direct(79, 3, 6, Bytes{0xF0, 0x0F, 0xFF, 0xFF, 0x00, 0xAC, 0x3C}),
              tzx_direct(100, 0, 8, Bytes{0x00, 0x01}), tzx_pure_tone(400, 3),
              tzx_direct(50, 1, 2, Bytes{0xFF, 0xC0})}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"GeneralizedData",
         TapeFormat::TZX,
         tzx({tzx_generalized(5, rom_pilot, {{0, 40}, {1, 1}}, rom_bits, 16, Bytes{0xA5, 0x3C}),
              tzx_generalized(0, {}, {}, odd_bits, 9, Bytes{0x1B, 0xE4, 0x80}),
              tzx_pure_tone(300, 1)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        // libspectrum reads past a generalized data block without data: its pilot as pulses.
        {"GeneralizedPilotOnly", TapeFormat::TZX,
         tzx({tzx_generalized(2, rom_pilot, {{1, 2}, {0, 3}}, rom_bits, 0, {}),
              tzx_pure_tone(300, 1)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         tzx({tzx_pulses({667, 735, 667, 735, 2168, 2168, 2168}), tzx_pause(2),
              tzx_pure_tone(300, 1)})},
        {"PausesAndSilentBlocks",
         TapeFormat::TZX,
         tzx({tzx_rom_block(Bytes{0xFF, 1, 2}, 0), tzx_pause(50), tzx_group("side a"),
              tzx_text("hello"), tzx_group_end(), tzx_glue(), tzx_hardware({0, 1, 0}),
              tzx_pure_tone(900, 3), tzx_pause(1), tzx_pause(2), tzx_text("end")}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"Jump",
         TapeFormat::TZX,
         tzx({tzx_pure_tone(500, 3), tzx_jump(2), tzx_pure_tone(900, 5), tzx_pure_tone(700, 4),
              tzx_jump(2), tzx_pulses({100}), tzx_pause(3)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"Loop",
         TapeFormat::TZX,
         tzx({tzx_loop(3), tzx_pure_tone(600, 3), tzx_pulses({100, 200}), tzx_loop_end(),
              tzx_pure_tone(800, 2), tzx_loop(1), tzx_pause(4), tzx_loop_end()}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"SignalLevel",
         TapeFormat::TZX,
         tzx({tzx_level(true), tzx_pure_tone(500, 3), tzx_level(false), tzx_pulses({300, 20}),
              tzx_level(true), tzx_pause(10), tzx_level(false), tzx_pure_tone(40, 1)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        {"Stop",
         TapeFormat::TZX,
         tzx({tzx_pure_tone(500, 3), tzx_pause(0), tzx_pure_tone(300, 2), tzx_pause(0)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         {}},
        // libspectrum 1.5 changes the level at a stop-if-48K block; later versions do not, and
        // neither does the signal: the block then plays as if it were not there.
        {"StopIn48kOn128k", TapeFormat::TZX,
         tzx({tzx_pure_tone(500, 3), tzx_stop_48k(), tzx_pure_tone(300, 2)}),
         LIBSPECTRUM_ID_TAPE_TZX, tzx({tzx_pure_tone(500, 3), tzx_pure_tone(300, 2)}), false},
        // libspectrum plays on after a select; a deck plays its first choice, as a jump.
        {"Select", TapeFormat::TZX,
         tzx({tzx_pure_tone(500, 1), tzx_select({2, 1}), tzx_pure_tone(900, 5),
              tzx_pure_tone(700, 4)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         tzx({tzx_pure_tone(500, 1), tzx_jump(2), tzx_pure_tone(900, 5), tzx_pure_tone(700, 4)})},
        // libspectrum reads no calls: the blocks in the order the calls play them.
        {"CallAndReturn", TapeFormat::TZX,
         tzx({tzx_call({3, 5}), tzx_pure_tone(300, 3), tzx_jump(5), tzx_pure_tone(400, 2),
              tzx_return(), tzx_pulses({500, 501}), tzx_return(), tzx_pure_tone(600, 1)}),
         LIBSPECTRUM_ID_TAPE_TZX,
         tzx({tzx_pure_tone(400, 2), tzx_pulses({500, 501}), tzx_pure_tone(300, 3),
              tzx_pure_tone(600, 1)})},
        // libspectrum reads no CSW block in a TZX tape: the same pulses as a CSW file, at a
        // sample rate that makes whole T-states (libspectrum rounds each pulse down).
        {"CswRle", TapeFormat::TZX, tzx({tzx_csw(0, 35000, 1, 11, rle)}), LIBSPECTRUM_ID_TAPE_CSW,
         csw_file(35000, 1, 11, rle), true, 9 * 100},
        {"CswZrle", TapeFormat::TZX, tzx({tzx_csw(0, 50000, 2, 11, zlib_compressed(rle))}),
         LIBSPECTRUM_ID_TAPE_CSW, csw_file(50000, 2, 11, zlib_compressed(rle)), true, 9 * 70},
        // libspectrum 1.5 leaves the length of a PZX STOP block unset and plays on after it; a
        // PAUS of no length stops it, as STOP should.
        {"PzxBlocks", TapeFormat::PZX, pzx_blocks(pzx_stop(false)), LIBSPECTRUM_ID_TAPE_PZX,
         pzx_blocks(pzx_pause(0, false))},
        {"PzxStopIn48kOn128k", TapeFormat::PZX,
         pzx({pzx_pulses({{3, 500}}), pzx_stop(true), pzx_pulses({{2, 300}})}),
         LIBSPECTRUM_ID_TAPE_PZX, pzx({pzx_pulses({{3, 500}}), pzx_pulses({{2, 300}})}), false},
    };
    for (EdgeCase& edge_case : cases) {
        if (edge_case.reference.empty())
            edge_case.reference = edge_case.tape;
    }
    return cases;
}

TEST(TapeSignalEdges, AgreeWithLibspectrum) {
    for (const EdgeCase& edge_case : edge_cases()) {
        SCOPED_TRACE(edge_case.name);
        std::vector<Edge> expected =
            libspectrum_edges(edge_case.reference, edge_case.type, edge_case.is_48k);
        const std::vector<Edge> edges =
            signal_edges(tape_of(edge_case.format, edge_case.tape), edge_case.is_48k);
        ASSERT_FALSE(expected.empty());
        if (edge_case.last_pulse > 0)
            expected.push_back(
                {expected.back().time + edge_case.last_pulse, !expected.back().level});
        EXPECT_EQ(edges.size(), expected.size());
        const std::size_t common = std::min(edges.size(), expected.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (edges[i] != expected[i]) {
                ADD_FAILURE() << "edge " << i << ": " << edges[i].time << " to " << edges[i].level
                              << ", libspectrum " << expected[i].time << " to "
                              << expected[i].level;
                break;
            }
        }
    }
}

}  // namespace
}  // namespace mirva::testing
