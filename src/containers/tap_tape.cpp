// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/failure.h"
#include "containers/tap.h"
#include "containers/tape_file.h"

namespace mirva::containers {

machine::Tape read_tap_tape(base::ByteSource& source, std::string_view path) {
    machine::Tape tape = read_tape_bytes(source, path, machine::TapeFormat::TAP);
    const std::span<const std::uint8_t> bytes = tape.bytes;
    // Blocks of a 16-bit length and as many bytes, up to the end; one cut short is damage.
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < 2)
            base::fatal(base::MSG_READ_SOURCE, path);
        const std::size_t length = base::little_endian_16(bytes, at);
        if (length > bytes.size() - at - 2)
            base::fatal(base::MSG_READ_SOURCE, path);
        add_tape_block(tape, at, path);
        at += 2 + length;
    }
    return tape;
}

}  // namespace mirva::containers
