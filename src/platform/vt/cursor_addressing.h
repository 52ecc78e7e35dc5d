#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tindre::platform::vt {

// Whether the terminal the environment describes can move its cursor to a cell, so that it can
// show the grid. TERM=dumb cannot; neither can a terminal with no TERM (or an empty one) unless it
// names itself by a variable of its own. Every other TERM is taken to address the cursor.
// The lookup gives a variable's value, or nothing when it is unset.
bool terminalAddressesCursor(
    const std::function<std::optional<std::string>(std::string_view name)>& environment);

}  // namespace tindre::platform::vt
