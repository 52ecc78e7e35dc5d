// One loop that writes a whole buffer to a descriptor, through signals and full pipes.
#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/portable_calls.h"

namespace tindre::platform::posix {

std::size_t writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      waitForDescriptors(&ready, 1, -1);
    } else {
      break;
    }
  }
  return done;
}

}  // namespace tindre::platform::posix
