// SPDX-License-Identifier: GPL-3.0-or-later
// A TAP tape (or a TZX one, by its signature) loaded on a 48K as LOAD "" loads it, with a short
// limit of processor time: the machine's code and the end of a load meet any tape.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "containers/tap.h"
#include "containers/tzx.h"
#include "machine/load.h"
#include "machine/roms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirva;
    static const machine::Roms roms = [] {
        (void)setenv(std::string(machine::ROMS_VARIABLE).c_str(), MIRVA_ROMS_DIR, 0);
        return machine::read_roms(false);
    }();
    base::MemorySource source({data, size});
    try {
        const bool tzx = size >= 7 && std::string(data, data + 7) == "ZXTape!";
        const machine::Tape tape = tzx ? containers::read_tzx_tape(source, "fuzz")
                                       : containers::read_tap_tape(source, "fuzz");
        machine::LoadLimits limits;
        limits.processor = std::chrono::milliseconds(200);
        (void)machine::run_load(tape, roms, false, limits);
    } catch (const base::Failure&) {
    }  // Rejection is fine; anything else escaping is a bug.
    return 0;
}
