// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "support/expect_failure.h"

namespace mirva::base {
namespace {

TEST(SharedLibrary, FindsFunctionsAndNamesWhatIsMissing) {
    // libc.so.6 has to be loadable on the machine running the test, since the constructor throws
    // when a library is absent, as the last check here shows.
    SharedLibrary c_library("libc.so.6");
    LibraryFunction<std::size_t (*)(const char*)> length{c_library, "strlen"};
    EXPECT_EQ(length("mirva"), 5u);
    // A missing symbol is reported with the same message as a missing library, naming the
    // library's file and not the symbol.
    EXPECT_FAILURE(c_library.symbol<void (*)()>("no_such_function_here"),
                   "No se encuentra la biblioteca libc.so.6");
    EXPECT_FAILURE(SharedLibrary("libmirva-missing.so.9"),
                   "No se encuentra la biblioteca libmirva-missing.so.9");
}

// Opened where present, a missing library or symbol is noted instead of failing.
TEST(SharedLibrary, IfPresentNotesWhatIsMissing) {
    struct Case {
        const char* library;
        const char* symbol;
        bool complete;
    };
    for (const Case& c :
         {Case{"libc.so.6", "strlen", true}, Case{"libc.so.6", "no_such_function_here", false},
          Case{"libmirva-missing.so.9", "strlen", false}}) {
        // The trace names the library and symbol, so a failing row shows which case it came from.
        SCOPED_TRACE(std::string(c.library) + " " + c.symbol);
        const SharedLibrary library = SharedLibrary::if_present(c.library);
        const LibraryFunction<std::size_t (*)(const char*)> function{library, c.symbol};
        // complete() is read after the function's lookup. A failed symbol lookup through the const
        // library still turns it false, so this check has to follow the construction above.
        EXPECT_EQ(library.complete(), c.complete);
        EXPECT_EQ(function.function != nullptr, c.complete);
    }
}

}  // namespace
}  // namespace mirva::base
