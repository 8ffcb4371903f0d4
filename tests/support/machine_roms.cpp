// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/machine_roms.h"

#include <cstdlib>
#include <string>

#include "machine/roms.h"

namespace mirva::testing {

machine::Roms repository_roms(bool is_128k) {
    (void)setenv(std::string(machine::ROMS_VARIABLE).c_str(), MIRVA_ROMS_DIR, 1);
    return machine::read_roms(is_128k);
}

}  // namespace mirva::testing
