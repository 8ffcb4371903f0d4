#include "machine/z80.h"

namespace mirva::machine {

void Z80::reset() {
    registers = Z80Registers{};
    after_ei_ = false;
}

}  // namespace mirva::machine
