// SPDX-License-Identifier: GPL-3.0-or-later
// The Fuse emulator's Z80 test suite (tests/data/z80core): each test gives the registers and
// memory before, a number of T-states to run (the last instruction completes), and the
// registers, T-states and changed memory after. Its lists of bus events are not compared.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/z80.h"

namespace mirva::machine {
namespace {

// A port reads as its high byte, as the suite's own runner answers.
class HighBytePorts : public Z80Ports {
public:
    std::uint8_t in(std::uint16_t port, std::uint64_t) override {
        return static_cast<std::uint8_t>(port >> 8);
    }
    void out(std::uint16_t, std::uint8_t, std::uint64_t) override {}
};

struct MemoryBlock {
    unsigned address = 0;
    std::vector<std::uint8_t> bytes;
};

// The registers and state as the suite writes them: AF BC DE HL AF' BC' DE' HL' IX IY SP PC
// MEMPTR, then I R IFF1 IFF2 IM halted T-states.
struct CoreState {
    std::array<unsigned, 13> words{};
    std::array<unsigned, 7> state{};
    std::vector<MemoryBlock> memory;
};

struct CoreTest {
    std::string name;
    CoreState before;
    CoreState after;
};

bool read_registers(std::istream& in, CoreState& state) {
    std::string line;
    if (!std::getline(in, line))
        return false;
    std::istringstream words(line);
    for (unsigned& word : state.words)
        words >> std::hex >> word;
    if (!std::getline(in, line))
        return false;
    std::istringstream fields(line);
    fields >> std::hex >> state.state[0] >> state.state[1] >> std::dec;
    for (std::size_t index = 2; index < state.state.size(); ++index)
        fields >> state.state[index];
    return !words.fail() && !fields.fail();
}

// Memory lines "address byte... -1"; the input ends them with a line "-1", the expected
// results with a blank line.
void read_memory(std::istream& in, CoreState& state) {
    std::string line;
    while (std::getline(in, line) && !line.empty() && line != "-1") {
        std::istringstream fields(line);
        MemoryBlock block;
        fields >> std::hex >> block.address;
        std::string byte;
        while (fields >> byte && byte != "-1")
            block.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        state.memory.push_back(block);
    }
}

std::vector<CoreTest> read_suite() {
    std::ifstream input(MIRVA_TEST_DATA "/z80core/tests.in");
    std::ifstream expected(MIRVA_TEST_DATA "/z80core/tests.expected");
    std::vector<CoreTest> tests;
    std::string name;
    while (std::getline(input, name)) {
        if (name.empty())
            continue;
        CoreTest test;
        test.name = name;
        if (!read_registers(input, test.before))
            break;
        read_memory(input, test.before);
        std::string line;
        while (std::getline(expected, line) && line.empty()) {
        }
        EXPECT_EQ(line, name) << "the expected results are out of step";
        // Events are indented; the registers follow them.
        std::streampos position = expected.tellg();
        while (std::getline(expected, line) && !line.empty() && line[0] == ' ')
            position = expected.tellg();
        expected.seekg(position);
        read_registers(expected, test.after);
        read_memory(expected, test.after);
        tests.push_back(test);
    }
    return tests;
}

void fill(std::vector<std::uint8_t>& memory, const std::vector<MemoryBlock>& blocks) {
    for (const MemoryBlock& block : blocks) {
        for (std::size_t index = 0; index < block.bytes.size(); ++index)
            memory[(block.address + index) & 0xFFFF] = block.bytes[index];
    }
}

TEST(Z80FuseSuite, EveryTestGivesItsRegistersTimeAndMemory) {
    const std::vector<CoreTest> tests = read_suite();
    ASSERT_EQ(tests.size(), 1356u);
    // The suite's memory starts as DE AD BE EF repeated.
    std::vector<std::uint8_t> initial_memory(0x10000);
    for (std::size_t address = 0; address < initial_memory.size(); ++address)
        initial_memory[address] = std::array<std::uint8_t, 4>{0xDE, 0xAD, 0xBE, 0xEF}[address & 3];
    std::vector<std::uint8_t> memory;
    for (const CoreTest& test : tests) {
        SCOPED_TRACE(test.name);
        memory = initial_memory;
        fill(memory, test.before.memory);
        std::vector<std::uint8_t> expected_memory = memory;
        fill(expected_memory, test.after.memory);

        HighBytePorts ports;
        Z80 z80(ports);
        for (std::size_t page = 0; page < 4; ++page) {
            z80.read_pages[page] = memory.data() + page * Z80::PAGE_BYTES;
            z80.write_pages[page] = z80.read_pages[page];
        }
        Z80Registers& r = z80.registers;
        std::array<std::uint16_t*, 13> words = {&r.af,  &r.bc, &r.de, &r.hl, &r.af2, &r.bc2, &r.de2,
                                                &r.hl2, &r.ix, &r.iy, &r.sp, &r.pc,  &r.wz};
        for (std::size_t index = 0; index < words.size(); ++index)
            *words[index] = static_cast<std::uint16_t>(test.before.words[index]);
        r.i = static_cast<std::uint8_t>(test.before.state[0]);
        r.r = static_cast<std::uint8_t>(test.before.state[1]);
        r.iff1 = test.before.state[2] != 0;
        r.iff2 = test.before.state[3] != 0;
        r.im = static_cast<std::uint8_t>(test.before.state[4]);
        r.halted = test.before.state[5] != 0;
        z80.run(test.before.state[6]);

        std::array<unsigned, 13> words_after{};
        for (std::size_t index = 0; index < words.size(); ++index)
            words_after[index] = *words[index];
        EXPECT_EQ(words_after, test.after.words);
        const std::array<unsigned, 7> state_after = {
            r.i, r.r, r.iff1, r.iff2, r.im, r.halted, static_cast<unsigned>(z80.tstates)};
        EXPECT_EQ(state_after, test.after.state);
        EXPECT_TRUE(memory == expected_memory);
    }
}

}  // namespace
}  // namespace mirva::machine
