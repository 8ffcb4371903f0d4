// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/tape_file.h"

#include <optional>

#include "base/failure.h"
#include "base/reader.h"
#include "containers/tzx.h"

namespace mirva::containers {

// Reads a whole tape file into a Tape's bytes, refusing a source of unknown size or one larger
// than MAX_TAPE_FILE_BYTES, then lets format readers record the offset of each block they walk.
// read_tape_bytes comes first; add_tape_block appends to that same tape and fails once
// MAX_TAPE_BLOCKS offsets are held.
machine::Tape read_tape_bytes(base::ByteSource& source, std::string_view path,
                              machine::TapeFormat format) {
    const std::optional<std::uint64_t> size = source.size();
    if (!size || *size > machine::MAX_TAPE_FILE_BYTES)
        base::fatal(base::MSG_READ_SOURCE, path);
    machine::Tape tape;
    tape.format = format;
    tape.bytes.resize(static_cast<std::size_t>(*size));  // At most MAX_TAPE_FILE_BYTES.
    base::Reader in(source, base::MSG_READ_SOURCE, path);
    in.read(tape.bytes);
    return tape;
}

void add_tape_block(machine::Tape& tape, std::size_t offset, std::string_view path) {
    // Offsets lie below a file size capped at MAX_TAPE_FILE_BYTES, so this bound keeps the 32-bit
    // cast below from truncating.
    static_assert(machine::MAX_TAPE_FILE_BYTES <= UINT32_MAX);
    if (tape.block_offsets.size() == MAX_TAPE_BLOCKS)
        base::fatal(base::MSG_READ_SOURCE, path);
    tape.block_offsets.push_back(static_cast<std::uint32_t>(offset));  // Below the file size.
}

}  // namespace mirva::containers
