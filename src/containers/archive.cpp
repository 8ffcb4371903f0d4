// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/archive.h"

#include <algorithm>

#include "base/failure.h"

namespace mirva::containers {

// The buffer grows with what is actually inflated; a caller that reserved room for the whole
// member first never has it copied.
std::span<std::uint8_t> member_room(std::vector<std::uint8_t>& bytes, std::size_t chunk,
                                    std::string_view path) {
    constexpr std::size_t LIMIT = MAX_MEMBER_BYTES + 1;
    const std::size_t filled = bytes.size();
    if (filled >= LIMIT)
        base::fatal(base::MSG_READ_SOURCE, path);
    const std::size_t room = std::min(chunk, LIMIT - filled);
    if (bytes.capacity() - filled < room)
        bytes.reserve(std::min(std::max(2 * bytes.capacity(), filled + room), LIMIT));
    bytes.resize(filled + room);
    return std::span(bytes).subspan(filled);
}

}  // namespace mirva::containers
