// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/failure.h"
#include "support/expect_failure.h"
#include "support/virtual_source.h"

namespace mirva::base {
namespace {

using testing::VirtualSource;

constexpr std::string_view SHORT = "a read past the end";

TEST(Reader, ReadsLittleEndianFieldsAndArrays) {
    const std::vector<std::uint8_t> bytes{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 'Z', 'X'};
    MemorySource source(bytes);
    Reader in(source, MSG_READ_SOURCE, "f.tzx");
    EXPECT_EQ(in.end(), 9u);
    EXPECT_EQ(in.u8(), 0x01);
    EXPECT_EQ(in.u16(), 0x1234);
    EXPECT_EQ(in.u32(), 0x12345678u);
    EXPECT_EQ((in.array<2>()), (std::array<std::uint8_t, 2>{'Z', 'X'}));
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(in.peek().empty());
}

// Every way to read past the end fails with the reader's message, names the check that fired,
// and leaves the position where it was.
TEST(Reader, FailsEveryShortReadInOnePlace) {
    const std::vector<std::uint8_t> bytes(10, 0xAA);
    struct Case {
        const char* name;
        std::function<void(Reader&)> step;
        std::string_view reason;
    };
    const std::vector<Case> cases{
        {"u8 at the end", [](Reader& in) { in.skip(10), (void)in.u8(); }, SHORT},
        {"u16 one byte short", [](Reader& in) { in.skip(9), (void)in.u16(); }, SHORT},
        {"u32 one byte short", [](Reader& in) { in.skip(7), (void)in.u32(); }, SHORT},
        {"array", [](Reader& in) { (void)in.array<11>(); }, SHORT},
        {"skip", [](Reader& in) { in.skip(11); }, "a skip past the end"},
        {"seek", [](Reader& in) { in.seek(11); }, "a seek past the end"},
        {"block", [](Reader& in) { (void)in.block(11); }, "a block longer than what remains"},
        {"read past a block",
         [](Reader& in) {
             Reader block = in.block(4);
             (void)block.u32();
             (void)block.u8();
         },
         SHORT},
        {"skip past a block", [](Reader& in) { in.block(4).skip(5); }, "a skip past the end"},
        {"nested block", [](Reader& in) { (void)in.block(4).block(5); },
         "a block longer than what remains"},
        {"own check", [](Reader& in) { in.check(in.u8() == 0, "no mark"); }, "no mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(bytes);
        Reader in(source, MSG_READ_SOURCE, "f.tap");
        EXPECT_FAILURE_REASON(c.step(in), "Error leyendo del fichero f.tap", c.reason);
    }

    // A message without a file name; the position stays where the failed step began.
    MemorySource source(bytes);
    Reader in(source, MSG_READ_DATA);
    in.skip(8);
    EXPECT_FAILURE_REASON((void)in.u32(), MSG_READ_DATA, SHORT);
    EXPECT_EQ(in.position(), 8u);
    EXPECT_EQ(in.u16(), 0xAAAA);
}

TEST(Reader, FailsWhenTheSourceEndsSoonerThanItsSize) {
    // A file that shrinks while it is read: its size says two buffers, it holds 10 bytes.
    class Shrunk final : public ByteSource {
    public:
        std::size_t read(std::span<std::uint8_t> out) override { return inner.read(out); }
        bool seek(std::uint64_t offset) override { return inner.seek(offset); }
        bool skip(std::uint64_t count) override { return inner.skip(count); }
        std::optional<std::uint64_t> size() override { return 2 * Reader::BUFFER_BYTES; }
        VirtualSource inner{10};
    };
    // Through the buffer, and straight into a long destination.
    for (std::size_t length : {std::size_t{11}, Reader::BUFFER_BYTES}) {
        Shrunk source;
        Reader in(source, MSG_READ_SOURCE, "x");
        std::vector<std::uint8_t> out(length);
        EXPECT_FAILURE_REASON(in.read(out), "Error leyendo del fichero x",
                              "the source ends sooner than its size");
    }
}

TEST(Reader, ReadsABlockAndCarriesOnAfterIt) {
    std::vector<std::uint8_t> bytes{3, 'a', 'b', 'c', 2, 'd', 'e', 9};
    MemorySource source(bytes);
    Reader in(source, MSG_READ_SOURCE, "f");
    std::string names;
    while (in.remaining() > 1) {
        Reader block = in.block(in.u8());
        names += static_cast<char>(block.u8());
        EXPECT_EQ(block.end(), in.position() + block.remaining());
        block.skip(block.remaining());
        names += '/';
    }
    EXPECT_EQ(names, "a/d/");
    EXPECT_EQ(in.u8(), 9);
}

TEST(Reader, ReadsOnInWholeBuffersAndLittleAfterASkip) {
    VirtualSource source(1'000'000);
    std::vector<std::uint8_t> marks(400'000);
    for (std::size_t i = 0; i < marks.size(); ++i)
        marks[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    source.put(0, marks);
    Reader in(source, MSG_READ_SOURCE, "big");

    // Small reads in a row cost one call per buffer.
    for (std::size_t at = 0; at < 3 * 10'000; at += 3) {
        auto three = in.array<3>();
        ASSERT_EQ(three[2], marks[at + 2]) << at;
    }
    EXPECT_EQ(source.read_calls, 1u);
    EXPECT_EQ(source.bytes_read, Reader::BUFFER_BYTES);

    // A read across the end of the buffer carries on with the next one.
    in.skip(Reader::BUFFER_BYTES - 30'000 - 1);
    EXPECT_EQ(in.u8(), marks[Reader::BUFFER_BYTES - 1]);
    EXPECT_EQ(in.u8(), marks[Reader::BUFFER_BYTES]);
    EXPECT_EQ(source.read_calls, 2u);

    // A skip of a buffer or more reads only a little where it lands.
    in.skip(200'000);
    const std::uint64_t landed = in.position();
    EXPECT_EQ(in.u8(), marks[landed]);
    EXPECT_EQ(source.read_calls, 3u);
    EXPECT_EQ(source.bytes_read, 2 * Reader::BUFFER_BYTES + Reader::SKIP_READ_BYTES);
    // What the buffer does not hold of a long read goes straight to its destination, and
    // reading on from there reads whole buffers.
    std::vector<std::uint8_t> across(2000);
    in.read(across);
    EXPECT_TRUE(std::equal(across.begin(), across.end(), marks.begin() + landed + 1));
    EXPECT_EQ(source.read_calls, 4u);
    EXPECT_EQ(in.u8(), marks[landed + 2001]);
    EXPECT_EQ(source.read_calls, 5u);
    EXPECT_EQ(source.bytes_read, 3 * Reader::BUFFER_BYTES + Reader::SKIP_READ_BYTES + 2000 -
                                     (Reader::SKIP_READ_BYTES - 1));

    // A seek into what is held costs nothing; peek hands out what is held.
    in.seek(landed + 2010);
    auto held = in.peek();
    ASSERT_EQ(held.size(), Reader::BUFFER_BYTES - 9);
    EXPECT_EQ(held[0], marks[landed + 2010]);
    in.consume(held.size());
    EXPECT_EQ(source.read_calls, 5u);
}

}  // namespace
}  // namespace mirva::base
