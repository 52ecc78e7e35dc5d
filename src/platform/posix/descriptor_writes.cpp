// Whole buffers to a descriptor, through signals and full pipes.
#include "platform/posix/descriptor_writes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/portable_calls.h"
#include "platform/write_all.h"

namespace tindre::platform::posix {

std::size_t writeAll(int fd, std::string_view bytes) {
  return platform::writeAll(bytes, [fd](std::string_view rest) -> std::size_t {
    for (;;) {
      const ssize_t written = ::write(fd, rest.data(), rest.size());
      if (written >= 0) return static_cast<std::size_t>(written);
      // A signal came before any byte moved, so the same bytes are offered again.
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
      pollfd ready{fd, POLLOUT, 0};
      // The result needs no check: if a signal or an error cut the wait short, the next write
      // meets the same condition and either waits again or returns 0.
      waitForDescriptors(&ready, 1, -1);
    }
  });
}

std::size_t writeAllInHandler(int fd, std::string_view bytes) {
  return platform::writeAll(bytes, [fd](std::string_view rest) -> std::size_t {
    for (;;) {
      const ssize_t written = ::write(fd, rest.data(), rest.size());
      if (written >= 0) return static_cast<std::size_t>(written);
      // EAGAIN gives 0 here as well: polling for a reader that has stalled could keep the dying
      // process from ending.
      if (errno != EINTR) return 0;
    }
  });
}

}  // namespace tindre::platform::posix
