// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "base/byte_source.h"
#include "containers/archive.h"

namespace mirva::containers {

/// Reads a zip file from source: returns the first regular member, in archive order, stored or
/// deflated and not encrypted, whose name wanted accepts, read whole into memory and its CRC-32
/// checked; nothing when there is none. Fails with "Error leyendo del fichero %s" and path when
/// the archive is damaged or the member inflates past MAX_MEMBER_BYTES.
std::optional<ArchiveMember> read_zip_member(base::ByteSource& source, std::string_view path,
                                             const MemberFilter& wanted);

}  // namespace mirva::containers
