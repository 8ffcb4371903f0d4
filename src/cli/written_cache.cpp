// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/written_cache.h"

#include <utility>

namespace mirva::cli {

namespace {

// FNV-1a over the screen, eight bytes a step: a quick first test, the screens themselves are
// compared before a file is taken.
std::uint64_t digest_of(FileKind kind, const screen::ScreenImage& screen,
                        std::uint8_t border_colour) {
    constexpr std::uint64_t PRIME = 0x100000001b3;
    // The kind goes into the second byte and the border into the low byte of the seed, so the same
    // screen with another kind or border starts from a different digest.
    std::uint64_t digest =
        0xcbf29ce484222325 ^ (static_cast<std::uint64_t>(kind) << 8) ^ border_colour;
    // The loop steps eight bytes at a time and never reads a partial word past the end, because of
    // the static_assert below.
    for (std::size_t i = 0; i < screen.size(); i += 8) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k)
            word |= static_cast<std::uint64_t>(screen[i + k]) << (8 * k);
        digest = (digest ^ word) * PRIME;
    }
    return digest;
}

}  // namespace

static_assert(screen::SCREEN_BYTES % 8 == 0);

const std::vector<std::uint8_t>* WrittenCache::find(FileKind kind,
                                                    const screen::ScreenImage& screen,
                                                    std::uint8_t border_colour) const {
    const std::uint64_t digest = digest_of(kind, screen, border_colour);
    for (const Entry& entry : entries_) {
        // Comparing the digest first rejects most entries cheaply. An equal digest is not trusted
        // alone: the kind, the border and the whole screen must also match.
        if (entry.digest == digest && entry.kind == kind && entry.border_colour == border_colour &&
            entry.screen == screen)
            return &entry.bytes;
    }
    return nullptr;
}

void WrittenCache::keep(FileKind kind, const screen::ScreenImage& screen,
                        std::uint8_t border_colour, std::vector<std::uint8_t> bytes) {
    // A file this large could not fit even in an empty cache; without this check, the loop below
    // would empty the cache and still exceed MAX_BYTES.
    if (bytes.size() > MAX_BYTES)
        return;
    Entry entry{digest_of(kind, screen, border_colour), kind, border_colour, screen,
                std::move(bytes)};
    // The oldest files give way until there is room.
    while (!entries_.empty() &&
           (entries_.size() >= MAX_ENTRIES || held_bytes_ + entry.bytes.size() > MAX_BYTES)) {
        // held_bytes_ stays equal to the sum of the held files, because it is updated with every
        // pop and push.
        held_bytes_ -= entries_.front().bytes.size();
        entries_.pop_front();
    }
    held_bytes_ += entry.bytes.size();
    entries_.push_back(std::move(entry));
}

}  // namespace mirva::cli
