// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "containers/gzip.h"
#include "containers/zip.h"
#include "support/archive_files.h"
#include "support/expect_failure.h"
#include "support/test_card.h"

namespace mirva::containers {
namespace {

using testing::python_gzip;
using testing::python_zeros;
using testing::python_zip;
using testing::python_zip_method;
using Bytes = std::vector<std::uint8_t>;
using Reader = std::optional<ArchiveMember> (*)(base::ByteSource&, std::string_view,
                                                const MemberFilter&);

// Copies any container with begin and end, such as a ScreenImage, into a byte vector.
Bytes bytes_of(const auto& container) {
    return {container.begin(), container.end()};
}

// Takes the first operand by value, appends the second and returns it. It is used to join gzip
// members and to add bytes after a stream.
Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Reads the archive, keeping every name it offers; the filter takes names ending in ".z80" or
// ".scr".
struct Reading {
    // Every name the reader handed to the filter, in the order handed, whether it was taken or
    // not.
    std::vector<std::string> offered;
    std::optional<ArchiveMember> member;
};

// The lambda copies each name into a string, since the string_view may not outlive the call. A
// name ending ".z80" or ".scr" is accepted.
Reading read(const Bytes& bytes, Reader reader, std::string_view path = "in.zip") {
    Reading reading;
    base::MemorySource source(bytes);
    reading.member = reader(source, path, [&](std::string_view name) {
        reading.offered.emplace_back(name);
        return name.ends_with(".z80") || name.ends_with(".scr");
    });
    return reading;
}

// The offset of the first central directory record ("PK\1\2") of a zip file.
std::size_t central_record(const Bytes& zip) {
    const std::array<std::uint8_t, 4> signature{'P', 'K', 1, 2};
    auto found = std::search(zip.begin(), zip.end(), signature.begin(), signature.end());
    // If no record is found, a test failure is recorded and zip.size() is returned.
    EXPECT_NE(found, zip.end());
    return static_cast<std::size_t>(found - zip.begin());
}

// The zip with its first member's general purpose flags ORed with flags, in the local header
// (offset 6) and in the central directory (offset 8 of the record).
Bytes with_first_flags(Bytes zip, std::uint8_t flags) {
    // Bit 0x01 of these flags marks an encrypted member. Setting it in both places keeps the two
    // headers in agreement.
    zip[6] |= flags;
    zip[central_record(zip) + 8] |= flags;
    return zip;
}

const Bytes TEXT{'h', 'o', 'l', 'a', '\n'};

// In each case "dir/" and the encrypted member never reach the filter. "a.scr", after the taken
// member, is never offered either.
TEST(ReadZipMember, GivesTheFirstReadableWantedMemberInArchiveOrder) {
    const auto wanted = bytes_of(testing::make_random_screen(7));
    const auto later = bytes_of(testing::make_test_card());
    // Folders and encrypted members are never offered; the member after the one taken is never
    // looked at.
    struct Case {
        std::string what;
        Bytes zip;
        std::vector<std::string> offered;
    };
    std::vector<Case> cases{
        {"stored",
         python_zip(
             {{"readme.txt", TEXT}, {"dir/", {}}, {"dir/game.z80", wanted}, {"a.scr", later}},
             false),
         {"readme.txt", "dir/game.z80"}},
        {"deflated",
         python_zip(
             {{"readme.txt", TEXT}, {"dir/", {}}, {"dir/game.z80", wanted}, {"a.scr", later}},
             true),
         {"readme.txt", "dir/game.z80"}},
        {"encrypted first",
         with_first_flags(python_zip({{"secret.scr", later}, {"dir/game.z80", wanted}}, false),
                          0x01),
         {"dir/game.z80"}},
    };
    // Records spread over many reads of the file: a central directory of some 50 KiB.
    std::vector<testing::ArchiveEntry> many;
    std::vector<std::string> many_names;
    // Each text member is offered and refused, so the expected offered list is every name in
    // archive order, ending with the z80.
    for (int index = 0; index < 1000; ++index) {
        many_names.push_back("notes/note" + std::to_string(index) + ".txt");
        many.emplace_back(many_names.back(), TEXT);
    }
    many.emplace_back("dir/game.z80", wanted);
    many_names.emplace_back("dir/game.z80");
    cases.push_back({"after a thousand others", python_zip(many, true), many_names});
    for (const auto& [what, zip, offered] : cases) {
        SCOPED_TRACE(what);
        Reading reading = read(zip, read_zip_member);
        EXPECT_EQ(reading.offered, offered);
        ASSERT_TRUE(reading.member.has_value());
        EXPECT_EQ(reading.member->name, "dir/game.z80");
        EXPECT_EQ(reading.member->bytes, wanted);
    }
}

TEST(ReadZipMember, PassesOverMembersOfMethodsNotRead) {
    const auto card = bytes_of(testing::make_test_card());
    // Neither member is offered. A member whose method is not read is passed over before its name
    // reaches the filter.
    for (const std::string method : {"bzip2", "lzma"}) {
        SCOPED_TRACE(method);
        Reading reading =
            read(python_zip_method({{"a.scr", card}, {"b.txt", TEXT}}, method), read_zip_member);
        EXPECT_FALSE(reading.member.has_value());
        EXPECT_TRUE(reading.offered.empty());
    }
}

TEST(ReadGzipMember, GivesTheContentNamedWithoutItsExtension) {
    const auto card = bytes_of(testing::make_test_card());
    // The card split at byte 1000 gives two members whose joined content is the whole card.
    const Bytes head(card.begin(), card.begin() + 1000);
    const Bytes tail(card.begin() + 1000, card.end());
    // Members one after another make one content, as gzip -d makes it; an empty one adds
    // nothing.
    const std::vector<std::pair<Bytes, Bytes>> cases{
        {python_gzip(card), card},
        {python_gzip(head) + python_gzip({}) + python_gzip(tail), card},
        {python_gzip({}), {}},
    };
    for (const auto& [gzip, content] : cases) {
        // Only the last extension is dropped, and ".GZ" in upper case counts. The dot in "old.dir"
        // stays.
        Reading reading = read(gzip, read_gzip_member, "old.dir/game.scr.GZ");
        ASSERT_TRUE(reading.member.has_value());
        EXPECT_EQ(reading.member->name, "old.dir/game.scr");
        EXPECT_EQ(reading.member->bytes, content);
    }
}

TEST(ReadArchiveMember, GivesNothingWhenNoNameIsWanted) {
    Reading reading =
        read(python_zip({{"readme.txt", TEXT}, {"inner.zip", TEXT}}, true), read_zip_member);
    EXPECT_FALSE(reading.member.has_value());
    EXPECT_EQ(reading.offered, (std::vector<std::string>{"readme.txt", "inner.zip"}));
    // A zip without members is its end record alone, at offset 0, with or without a comment.
    const Bytes empty = python_zip({}, false);
    // A 22-byte end record has a two-byte comment length at offset 20. Setting it to 3 and
    // appending three bytes makes a valid comment.
    ASSERT_EQ(empty.size(), 22u);
    Bytes commented = empty;
    commented[20] = 3;
    commented.insert(commented.end(), {'a', 'b', 'c'});
    for (const Bytes& bytes : {empty, commented}) {
        reading = read(bytes, read_zip_member);
        EXPECT_FALSE(reading.member.has_value());
        EXPECT_TRUE(reading.offered.empty());
    }
    // "notes.txt" is offered but refused by the filter, so no member is given.
    reading = read(python_gzip(TEXT), read_gzip_member, "notes.txt.gz");
    EXPECT_FALSE(reading.member.has_value());
    EXPECT_EQ(reading.offered, (std::vector<std::string>{"notes.txt"}));
}

TEST(ReadArchiveMember, RefusesDamagedArchives) {
    const auto card = bytes_of(testing::make_test_card());
    const auto zip = python_zip({{"card.scr", card}}, true);
    const auto stored = python_zip({{"card.scr", card}}, false);
    const auto gzip = python_gzip(card);
    // Both lambdas work on a copy, so zip, stored and gzip stay intact for the other cases.
    auto cut = [](Bytes bytes, std::size_t count) {
        bytes.resize(bytes.size() - count);
        return bytes;
    };
    auto flipped = [](Bytes bytes, std::size_t at) {
        bytes.at(at) ^= 0x01;
        return bytes;
    };
    // The CRC-32 of a zip member: offset 14 of its local header, 16 of its central record.
    const std::size_t central = central_record(stored);
    // Offset 8 of the end record is the number of members it counts. Offset 30 + 8 skips the 30
    // fixed bytes of the local header and the 8-byte name "card.scr", so 30 + 8 + 40 lands 40
    // bytes into the member data. Changing the CRC in both headers keeps them agreeing with each
    // other but not with the data.
    const std::vector<std::pair<std::string, Bytes>> zips{
        {"empty", {}},
        {"an end record alone, counting a member", flipped(python_zip({}, false), 8)},
        {"an end record alone, a byte after its comment", python_zip({}, false) + Bytes{0}},
        {"a screen, not a zip", card},
        {"all but the local header cut", cut(zip, zip.size() - 40)},
        {"half of it cut", cut(zip, zip.size() / 2)},
        {"deflated data damaged", flipped(zip, 30 + 8 + 40)},
        {"stored data damaged", flipped(stored, 30 + 8 + 100)},
        {"the CRC changed in both headers", flipped(flipped(stored, 14), central + 16)},
    };
    for (const auto& [what, bytes] : zips) {
        SCOPED_TRACE(what);
        EXPECT_FAILURE(read(bytes, read_zip_member, "bad.zip"),
                       "Error leyendo del fichero bad.zip");
    }
    // The gzip trailer: the CRC-32, then the length modulo 2^32, of the content.
    const std::vector<std::pair<std::string, Bytes>> gzips{
        {"empty", {}},
        {"a screen, not gzip", card},
        {"a byte after the stream", gzip + Bytes{0}},
        {"zeros after the stream", gzip + Bytes(512, 0)},
        {"the trailer cut", cut(gzip, 4)},
        {"half of it cut", cut(gzip, gzip.size() / 2)},
        {"a second member cut", gzip + cut(gzip, 1)},
        {"deflated data damaged", flipped(gzip, gzip.size() / 2)},
        {"the CRC changed", flipped(gzip, gzip.size() - 8)},
        {"the length changed", flipped(gzip, gzip.size() - 4)},
    };
    for (const auto& [what, bytes] : gzips) {
        SCOPED_TRACE(what);
        EXPECT_FAILURE(read(bytes, read_gzip_member, "bad.scr.gz"),
                       "Error leyendo del fichero bad.scr.gz");
    }
}

TEST(ReadArchiveMember, RefusesMembersInflatingPastTheLimit) {
    const auto card = bytes_of(testing::make_test_card());
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "zip");
        const Reader reader = gzip ? read_gzip_member : read_zip_member;
        // As large as allowed: read whole.
        Reading full =
            read(python_zeros("big.scr", card, MAX_MEMBER_BYTES, gzip), reader, "big.scr.gz");
        ASSERT_TRUE(full.member.has_value());
        EXPECT_EQ(full.member->bytes.size(), MAX_MEMBER_BYTES);
        EXPECT_TRUE(std::equal(card.begin(), card.end(), full.member->bytes.begin()));
        // Frees the buffer of MAX_MEMBER_BYTES before the next read.
        full.member.reset();
        EXPECT_FAILURE(
            read(python_zeros("big.scr", card, MAX_MEMBER_BYTES + 1, gzip), reader, "bomb.scr.gz"),
            "Error leyendo del fichero bomb.scr.gz");
    }
    // The sizes a zip's headers claim change nothing: here both say 6912 bytes.
    auto bomb = python_zeros("big.scr", card, MAX_MEMBER_BYTES + 1);
    std::size_t patched = 0;
    const std::uint64_t claimed = MAX_MEMBER_BYTES + 1;
    // Every 4-byte window holding MAX_MEMBER_BYTES + 1 as little-endian is rewritten to 6912
    // (0x1B00), giving the bytes 0x00, 0x1B, 0x00, 0x00. The limit must then hold on the bytes
    // inflated, not on the sizes the headers claim.
    for (std::size_t at = 0; at + 4 <= bomb.size(); ++at) {
        if (base::little_endian_32(bomb, at) == claimed) {
            for (std::size_t byte = 0; byte < 4; ++byte)
                bomb[at + byte] = static_cast<std::uint8_t>((6912u >> (8 * byte)) & 0xFF);
            ++patched;
        }
    }
    EXPECT_GE(patched, 2u);  // The local header and the central directory.
    EXPECT_FAILURE(read(bomb, read_zip_member, "bomb.zip"), "Error leyendo del fichero bomb.zip");
}

// A gzip stream that never ends: a header, then empty stored deflate blocks (BFINAL 0, BTYPE 00,
// padding, LEN 0000, NLEN FFFF) for ever. It inflates to nothing at all.
class EndlessGzip final : public base::ByteSource {
public:
    // Counts every byte handed out so far, across all calls.
    std::uint64_t read_total = 0;

    std::size_t read(std::span<std::uint8_t> out) override {
        static constexpr std::array<std::uint8_t, 10> HEADER{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
        static constexpr std::array<std::uint8_t, 5> EMPTY_BLOCK{0x00, 0x00, 0x00, 0xFF, 0xFF};
        for (std::uint8_t& byte : out) {
            // The first 10 bytes are the header, then the 5 block bytes repeat. For example,
            // read_total 12 gives EMPTY_BLOCK[(12 - 10) % 5], which is EMPTY_BLOCK[2]. The stream
            // never ends, so out is always filled.
            byte = read_total < HEADER.size()
                       ? HEADER[read_total]
                       : EMPTY_BLOCK[(read_total - HEADER.size()) % EMPTY_BLOCK.size()];
            ++read_total;
        }
        return out.size();
    }
    // Seeking and skipping fail and the size is unknown, so the reader can only stream forward.
    bool seek(std::uint64_t) override { return false; }
    bool skip(std::uint64_t) override { return false; }
    std::optional<std::uint64_t> size() override { return std::nullopt; }
};

TEST(ReadGzipMember, StopsReadingAnEndlessStream) {
    EndlessGzip source;
    EXPECT_FAILURE(
        read_gzip_member(source, "endless.scr.gz", [](std::string_view) { return true; }),
        "Error leyendo del fichero endless.scr.gz");
    // Nothing is ever inflated, so the limit on member size cannot end the read. Reading past
    // MAX_MEMBER_BYTES and stopping within MAX_ARCHIVE_READ_BYTES shows the bound on input bytes
    // is what stops it.
    EXPECT_GT(source.read_total, MAX_MEMBER_BYTES);
    EXPECT_LE(source.read_total, MAX_ARCHIVE_READ_BYTES);
}

}  // namespace
}  // namespace mirva::containers
