// SPDX-License-Identifier: GPL-3.0-or-later
// The machine around the core: paging on a 128K, the ULA's port, the ROM's start, and what the
// ROM's RAM check leaves, computed at once, against the ROM running it.
#include "machine/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/failure.h"
#include "machine/rom_start.h"
#include "machine/roms.h"
#include "support/expect_failure.h"
#include "support/machine_roms.h"

namespace mirva::machine {
namespace {

TEST(Spectrum, Pages128kBanksAndScreensUntilLocked) {
    const Roms roms = testing::repository_roms(true);
    Spectrum machine(roms, true);
    Z80& cpu = machine.cpu;
    EXPECT_EQ(machine.paged_rom(), roms.rom128_editor.data());
    cpu.write(0xC000, 0x11);       // Bank 0.
    machine.out(0x7FFD, 0x17, 0);  // Bank 7 at 0xC000, the 48 BASIC ROM.
    EXPECT_EQ(machine.paged_rom(), roms.rom128_basic.data());
    EXPECT_TRUE(machine.basic_rom_paged());
    EXPECT_EQ(cpu.read(0xC000), 0);
    cpu.write(0xC000, 0x77);
    // Bank 5 is at 0x4000 and bank 7 is shown when bit 3 is set.
    cpu.write(0x4000, 0x55);
    EXPECT_EQ(machine.displayed_screen()[0], 0x55);
    machine.out(0x7FFD, 0x3F, 0);  // Bank 7 shown, and the paging locked.
    EXPECT_EQ(machine.displayed_screen()[0], 0x77);
    machine.out(0x7FFD, 0x00, 0);  // Ignored once locked.
    EXPECT_EQ(cpu.read(0xC000), 0x77);
    EXPECT_EQ(machine.paging(), 0x3F);
    // A ROM is not written.
    cpu.write(0x0000, 0x99);
    EXPECT_EQ(cpu.read(0x0000), roms.rom128_basic[0]);
}

TEST(Spectrum, Ignores7ffdOn48kAndDecodesTheUlaPort) {
    const Roms roms = testing::repository_roms(false);
    Spectrum machine(roms, false);
    machine.cpu.write(0xC000, 0x21);
    machine.out(0x7FFD, 0x07, 0);
    EXPECT_EQ(machine.cpu.read(0xC000), 0x21);
    machine.out(0x12FE, 0xFA, 0);  // Any even port: the border is the low three bits.
    EXPECT_EQ(machine.border_colour(), 2);
    // SYMBOL SHIFT (half-row 7, bit 1) and J (half-row 6, bit 3).
    machine.keyboard_rows[7] = 0xFD;
    machine.keyboard_rows[6] = 0xF7;
    EXPECT_EQ(machine.in(0x7FFE, 0), 0xBD);
    EXPECT_EQ(machine.in(0xBFFE, 0), 0xB7);
    EXPECT_EQ(machine.in(0x3FFE, 0), 0xB5);  // Both half-rows at once.
    EXPECT_EQ(machine.in(0xFEFE, 0), 0xBF);
    EXPECT_EQ(machine.in(0x7FFF, 0), 0xFF);  // An odd port: nothing answers.
}

TEST(RomRamCheck, LeavesWhatTheRomLeaves) {
    const Roms roms = testing::repository_roms(false);
    Spectrum slow(roms, false);
    Spectrum fast(roms, false);
    constexpr std::uint16_t RAM_DONE = 0x11EF;
    slow.cpu.breakpoints.set(RAM_DONE);
    ASSERT_EQ(slow.cpu.run(10'000'000), Z80::Stop::Breakpoint);
    fast.cpu.breakpoints.set(RAM_FILL);
    ASSERT_EQ(fast.cpu.run(10'000'000), Z80::Stop::Breakpoint);
    ASSERT_TRUE(rom_ram_check(fast.cpu));
    const Z80Registers& a = slow.cpu.registers;
    const Z80Registers& b = fast.cpu.registers;
    EXPECT_EQ(slow.cpu.tstates, fast.cpu.tstates);
    EXPECT_EQ(a.af, b.af);
    EXPECT_EQ(a.bc, b.bc);
    EXPECT_EQ(a.de, b.de);
    EXPECT_EQ(a.hl, b.hl);
    EXPECT_EQ(a.sp, b.sp);
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.wz, b.wz);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.i, b.i);
    for (unsigned address = 0x4000; address <= 0xFFFF; ++address)
        ASSERT_EQ(slow.cpu.read(address), fast.cpu.read(address)) << address;
    // Anywhere else it does nothing.
    EXPECT_FALSE(rom_ram_check(fast.cpu));
}

TEST(ReadRom, NamesTheRomThatIsMissing) {
    const std::string variable(ROMS_VARIABLE);
    ASSERT_EQ(setenv(variable.c_str(), MIRVA_TEST_DATA "/no-such-folder", 1), 0);
    EXPECT_FAILURE((void)read_rom("no-such.rom"), "No se encuentra la ROM no-such.rom");
    // A file of another length is no ROM.
    ASSERT_EQ(setenv(variable.c_str(), MIRVA_ROMS_DIR, 1), 0);
    EXPECT_FAILURE((void)read_rom("README.md"), "No se encuentra la ROM README.md");
    EXPECT_EQ(read_rom("48.rom").size(), ROM_BYTES);
}

}  // namespace
}  // namespace mirva::machine
