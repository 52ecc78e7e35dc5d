#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace tindre::platform::windows {

// Writes all of bytes to a file or console handle; stops early only when the handle takes nothing
// more. Gives the count written. Safe in the console's control handler and the crash filter.
std::size_t writeAllTo(HANDLE handle, std::string_view bytes);

}  // namespace tindre::platform::windows
