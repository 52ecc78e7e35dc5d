#pragma once

#include <optional>
#include <string_view>

#include "platform/vt/terminal_traits.h"

namespace tindre::platform::posix {

// The terminfo entry of the terminal named `term`, read through unibilium from the places the
// terminfo library searches (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's); nothing when
// there is none or it cannot be read.
std::optional<vt::TerminalDescription> readTerminalDescription(std::string_view term);

}  // namespace tindre::platform::posix
