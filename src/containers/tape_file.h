// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "base/byte_source.h"
#include "machine/tape.h"

namespace mirva::containers {

/// Takes a tape file; returns a tape of the format holding all its bytes and no block yet.
/// Fails with "Error leyendo del fichero %s" when it cannot be read whole or holds more than
/// machine::MAX_TAPE_FILE_BYTES.
machine::Tape read_tape_bytes(base::ByteSource& source, std::string_view path,
                              machine::TapeFormat format);

/// Adds the block at offset of tape.bytes; fails with "Error leyendo del fichero %s" past
/// MAX_TAPE_BLOCKS blocks.
void add_tape_block(machine::Tape& tape, std::size_t offset, std::string_view path);

}  // namespace mirva::containers
