// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace mirva::base {

/// The gettext domain of the program's catalogues (mirva.mo).
inline constexpr const char* MESSAGE_DOMAIN = "mirva";

/// The folder that holds the catalogues (LOCALE/LC_MESSAGES/mirva.mo), taken instead of the
/// installed one; ignored when the program runs set-user-ID or set-group-ID.
inline constexpr const char* LOCALE_DIR_VARIABLE = "MIRVA_LOCALEDIR";

/// Takes the user's locale (setlocale from the environment) and tells gettext where the
/// catalogues are: the folder MIRVA_LOCALEDIR names, or the installed one, found relative to the
/// executable. Done once, on the first call; the functions below call it, and so does whatever
/// shows text or pictures in the user's locale (the viewers).
void use_user_language();

/// Returns the text of message in the language of LC_MESSAGES (and LANGUAGE): its translation
/// from the catalogue, or message itself in the C and POSIX locales, in Spanish ones and
/// wherever no catalogue has it.
std::string_view translate(std::string_view message);

/// True when a catalogue is in use for the current language, so that messages are translated.
bool messages_translated();

/// As fatal (base/failure.h, which gives every message in the user's language), and where
/// messages are translated the text adds the cause: ": " and the system's text for
/// error_number (an errno value). The untranslated message is unchanged.
[[noreturn]] void fatal(std::string_view format, std::string_view text, int error_number);

}  // namespace mirva::base
