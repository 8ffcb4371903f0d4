// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

namespace mirva::base {

/// A shared library opened at run time, when the kind or viewer that needs it is used, so that
/// no other conversion pays for loading it. It stays loaded until the process ends.
class SharedLibrary {
public:
    /// Opens the library by its file name (for example "libspng.so.0"); fails with "No se
    /// encuentra la biblioteca %s" and that name when it cannot be loaded.
    explicit SharedLibrary(std::string name);

    /// Opens the library where it can without failing: a missing library, or a symbol it lacks,
    /// is then noted in complete() and its symbols are null.
    static SharedLibrary if_present(std::string name);

    /// The address of a symbol of the library as a pointer of type T (a function pointer type);
    /// fails with "No se encuentra la biblioteca %s" when the library lacks it, as a library
    /// too old to serve counts as missing.
    template <typename T>
    T symbol(const char* symbol_name) const {
        return reinterpret_cast<T>(find(symbol_name));
    }

    const std::string& name() const { return name_; }
    /// False when a library opened with if_present, or one of the symbols asked of it, is missing.
    bool complete() const { return complete_; }

private:
    SharedLibrary(std::string name, bool required);
    void* find(const char* symbol_name) const;

    std::string name_;
    void* handle_ = nullptr;
    bool required_ = true;
    mutable bool complete_ = true;
};

/// One function of a shared library, found when it is made and called as the function is. A
/// library's functions are a struct of these beside the SharedLibrary they are found in:
///     base::SharedLibrary library{"libspng.so.0"};
///     base::LibraryFunction<decltype(&spng_ctx_new)> ctx_new{library, "spng_ctx_new"};
template <typename Pointer>
struct LibraryFunction {
    LibraryFunction(const SharedLibrary& library, const char* symbol_name)
        : function(library.symbol<Pointer>(symbol_name)) {}

    template <typename... Arguments>
    auto operator()(Arguments&&... arguments) const {
        return function(std::forward<Arguments>(arguments)...);
    }

    Pointer function = nullptr;
};

}  // namespace mirva::base
