// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "machine/spectrum.h"

namespace mirva::testing {

/// The ROMs of the repository, for a 48K or a 128K; later reads of ROMs in the same process
/// find them too.
machine::Roms repository_roms(bool is_128k);

}  // namespace mirva::testing
