// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/messages.h"

#include <libintl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/failure.h"

#ifndef MIRVA_RELATIVE_LOCALEDIR
#error "MIRVA_RELATIVE_LOCALEDIR comes from the build: the locale folder seen from the program's"
#endif

namespace mirva::base {

namespace {

// The folder of the running program, with its closing slash; empty when it cannot be known.
std::string program_folder() {
    std::string path(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// Tells gettext where the catalogues are: the folder MIRVA_LOCALEDIR names, or the installed
// one, found relative to the executable.
void bind_catalogues() {
    // A program started set-user-ID takes no folder from its caller's environment.
    const char* chosen = ::getauxval(AT_SECURE) == 0 ? std::getenv(LOCALE_DIR_VARIABLE) : nullptr;
    std::string folder;
    if (chosen != nullptr && *chosen != '\0') {
        folder = chosen;
    } else {
        folder = program_folder();
        if (folder.empty())
            return;
        folder += MIRVA_RELATIVE_LOCALEDIR;
    }
    (void)::bindtextdomain(MESSAGE_DOMAIN, folder.c_str());
}

}  // namespace

void use_user_language() {
    // Once, and safely from several threads: a conversion that says nothing never pays for
    // loading the user's locale.
    static const bool ready = [] {
        (void)std::setlocale(LC_ALL, "");
        bind_catalogues();
        return true;
    }();
    (void)ready;
}

std::string_view translate(std::string_view message) {
    use_user_language();
    // Message ids are the program's own literals; a copy gives gettext its closing NUL.
    const std::string id(message);
    const char* text = ::dgettext(MESSAGE_DOMAIN, id.c_str());
    if (text == id.c_str())
        return message;
    return text;
}

bool messages_translated() {
    use_user_language();
    // The empty id stands for the catalogue's header, empty only when no catalogue is in use.
    return *::dgettext(MESSAGE_DOMAIN, "") != '\0';
}

void fatal(std::string_view format, std::string_view text, int error_number) {
    std::string message = format_message(translate(format), text);
    if (messages_translated()) {
        message += ": ";
        message += std::strerror(error_number);
    }
    throw Failure(std::move(message));
}

}  // namespace mirva::base
