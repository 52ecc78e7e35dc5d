#pragma once

#include <cstddef>
#include <string_view>

namespace tindre::platform::posix {

// Writes all of bytes to fd, resuming after signals and waiting when the descriptor was made
// non-blocking by someone else. Stops early only when the other end is gone; gives the count
// written.
std::size_t writeAll(int fd, std::string_view bytes);
// The same for a signal handler: async-signal-safe, and never waits for room.
std::size_t writeAllInHandler(int fd, std::string_view bytes);

}  // namespace tindre::platform::posix
