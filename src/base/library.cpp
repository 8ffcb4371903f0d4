// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/library.h"

#include <dlfcn.h>

#include "base/failure.h"

namespace mirva::base {

SharedLibrary::SharedLibrary(std::string name) : name_(std::move(name)) {
    // RTLD_NOW resolves every symbol when the library loads, so a broken library fails here.
    // RTLD_LOCAL keeps its symbols out of later lookups.
    handle_ = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        fatal(MSG_LIBRARY_MISSING, name_);
}

void* SharedLibrary::find(const char* symbol_name) const {
    // A missing symbol gets the same message as a missing library.
    void* address = ::dlsym(handle_, symbol_name);
    if (address == nullptr)
        fatal(MSG_LIBRARY_MISSING, name_);
    return address;
}

}  // namespace mirva::base
