// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "base/byte_source.h"
#include "containers/archive.h"

namespace mirva::containers {

/// Reads a gzip file from source: its content is named as path without its last extension
/// ("game.tzx.gz" holds "game.tzx"), and returned whole when wanted accepts that name, nothing
/// otherwise. Several gzip members one after another make one content, as gzip -d makes it.
/// Fails with "Error leyendo del fichero %s" and path when a member's stream, CRC-32 or length
/// is wrong, when bytes that do not begin a member follow the last one, or when the content
/// inflates past MAX_MEMBER_BYTES.
std::optional<ArchiveMember> read_gzip_member(base::ByteSource& source, std::string_view path,
                                              const MemberFilter& wanted);

}  // namespace mirva::containers
