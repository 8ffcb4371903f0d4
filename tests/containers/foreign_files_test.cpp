// SPDX-License-Identifier: GPL-3.0-or-later
// Files of other machines, and text, under the names of Spectrum kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "containers/scr.h"
#include "containers/sna.h"
#include "containers/z80.h"
#include "support/expect_failure.h"
#include "support/tape_blocks.h"
#include "support/test_card.h"

namespace mirva::containers {
namespace {

using testing::Bytes;
using testing::operator+;
using Reader = screen::ScreenImage (*)(base::ByteSource&, std::string_view, std::uint8_t&,
                                       screen::SourceInfo*);

screen::ScreenImage read(Reader reader, const Bytes& file, std::string_view path) {
    base::MemorySource source(file);
    std::uint8_t border = 0;
    return reader(source, path, border, nullptr);
}

Bytes text(std::string_view characters) {
    return {characters.begin(), characters.end()};
}

Bytes test_card() {
    const auto card = testing::make_test_card();
    return {card.begin(), card.end()};
}

// An AMSDOS header: user 0, the name "SCREEN  BIN", file type 2 (binary), the load address
// 0xC000 and the length 16384 (in the record at 18 and again at 64), then at 67 the sum of
// bytes 0 to 66.
Bytes amsdos_header(std::uint16_t sum_change = 0) {
    Bytes header(128, 0);
    const std::string_view name = "SCREEN  BIN";
    std::copy(name.begin(), name.end(), header.begin() + 1);
    header[18] = 2;
    header[22] = 0xC0;  // The load address, 0xC000, at 21.
    header[25] = 0x40;  // The length, 0x4000, at 24,
    header[65] = 0x40;  // and at 64, in 24 bits.
    unsigned sum = 0;
    for (std::size_t at = 0; at < 67; ++at)
        sum += header[at];
    sum += sum_change;
    header[67] = static_cast<std::uint8_t>(sum & 0xFF);
    header[68] = static_cast<std::uint8_t>(sum >> 8);
    return header;
}

// A 48K SNA of the test card whose 27-byte header starts with first.
Bytes sna_starting(std::string_view first) {
    Bytes file(27 + 49152, 0);
    std::copy(first.begin(), first.end(), file.begin());
    const Bytes card = test_card();
    std::copy(card.begin(), card.end(), file.begin() + 27);
    return file;
}

const std::string ASSEMBLER =
    "; Border colours\n\torg 32768\nstart:\tld a,2\n\tout (254),a\n\tret\n\tend start\n"
    "; The same again, so that the file is longer than a Z80 header area.\n";

TEST(ForeignFiles, AreRefusedAsNotOfASpectrum) {
    const struct {
        const char* what;
        Reader reader;
        Bytes file;
        const char* path;
    } cases[] = {
        {"a CPC snapshot", read_sna_screen, sna_starting("MV - SNA\1"), "cpc.sna"},
        {"a CPC screen after its AMSDOS header", read_scr_screen,
         amsdos_header() + Bytes(16384, 0x55), "cpc.scr"},
        {"an assembler source", read_z80_screen, text(ASSEMBLER), "source.z80"},
        {"a text with carriage returns and form feeds", read_z80_screen,
         text(std::string(40, 'x') + "\r\n\f\v" + std::string(100, 'y')), "notes.slt"},
    };
    for (const auto& [what, reader, file, path] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FAILURE(read(reader, file, path),
                       "El fichero " + std::string(path) + " no es de un Spectrum");
    }
}

TEST(ForeignFiles, LeaveSpectrumFilesThatComeNearThem) {
    const Bytes card = test_card();
    Bytes blank_top = card;
    std::fill_n(blank_top.begin(), 69, 0);
    // A Z80 version 1 header of printable bytes but for IFF2 (byte 28), as every writer sets it.
    Bytes printable_z80 = text(std::string(30, 'A')) + card + Bytes(49152 - 6912, 0);
    printable_z80[12] = 'B';  // Flags 0x42: not packed (bit 5 clear), border 1.
    printable_z80[28] = 1;
    // Text after a byte that is no text: a version 2 header's length (offset 30) is 23, 0.
    Bytes binary_z80 = text(ASSEMBLER);
    binary_z80[29] = 0;
    const struct {
        const char* what;
        Reader reader;
        Bytes file;
    } cases[] = {
        {"a SNA one letter away from the CPC signature", read_sna_screen, sna_starting("MV - SNB")},
        {"a screen whose top rows are blank", read_scr_screen, blank_top},
        {"an AMSDOS sum one off", read_scr_screen, amsdos_header(1) + Bytes(6912 - 128, 0)},
        {"a Z80 header printable but for one byte", read_z80_screen, printable_z80},
    };
    for (const auto& [what, reader, file] : cases) {
        SCOPED_TRACE(what);
        EXPECT_NO_THROW((void)read(reader, file, "spectrum"));
    }
    EXPECT_FAILURE(read(read_z80_screen, binary_z80, "some.z80"),
                   "Error leyendo del fichero some.z80");
}

// Every Spectrum file the project holds is read as one (past crashers are no Spectrum files).
TEST(ForeignFiles, LeaveEveryRealSpectrumFile) {
    const std::filesystem::path root = MIRVA_SOURCE_DIR;
    const std::pair<std::string, Reader> readers[] = {{".scr", read_scr_screen},
                                                      {".sna", read_sna_screen},
                                                      {".z80", read_z80_screen},
                                                      {".slt", read_z80_screen}};
    int files = 0;
    for (const char* folder : {"examples", "fuzz/corpus"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            for (const auto& [extension, reader] : readers) {
                if (entry.path().extension() != extension)
                    continue;
                SCOPED_TRACE(entry.path().string());
                std::ifstream stream(entry.path(), std::ios::binary);
                const Bytes file{std::istreambuf_iterator<char>(stream), {}};
                ++files;
                try {
                    (void)read(reader, file, "real");
                } catch (const base::Failure& failure) {
                    EXPECT_NE(failure.message(), "El fichero real no es de un Spectrum");
                }
            }
        }
    }
    EXPECT_GE(files, 8);  // The examples' SCR and SNA, and the corpora's SNA and Z80 files.
}

}  // namespace
}  // namespace mirva::containers
