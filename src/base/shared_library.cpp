// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/shared_library.h"

#include <dlfcn.h>

#include "base/failure.h"

namespace mirva::base {

SharedLibrary::SharedLibrary(std::string name) : SharedLibrary(std::move(name), true) {}

SharedLibrary SharedLibrary::if_present(std::string name) {
    return SharedLibrary(std::move(name), false);
}

SharedLibrary::SharedLibrary(std::string name, bool required)
    : name_(std::move(name)), required_(required) {
    // RTLD_NOW resolves the library's own undefined symbols at once, so a broken dependency fails
    // here and not at a first call.
    handle_ = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr && required_)
        fatal(MSG_LIBRARY_MISSING, name_);
    // An optional library that did not open starts out incomplete.
    complete_ = handle_ != nullptr;
}

void* SharedLibrary::find(const char* symbol_name) const {
    // With no handle every symbol is null, and dlsym is never given a null handle.
    void* address = handle_ == nullptr ? nullptr : ::dlsym(handle_, symbol_name);
    if (address == nullptr && required_)
        fatal(MSG_LIBRARY_MISSING, name_);
    // complete_ is mutable so that this const lookup can record the missing symbol.
    if (address == nullptr)
        complete_ = false;
    return address;
}

}  // namespace mirva::base
