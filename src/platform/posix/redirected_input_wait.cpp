// The wait for a redirected standard input: the display flushed first, resizes acted on meanwhile.
#include "platform/posix/redirected_input_wait.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <utility>

namespace tindre::platform::posix {
namespace {

constexpr short deadEvents = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

RedirectedInputWait::RedirectedInputWait(int inputFd, int wakeFd, std::function<void()> beforeWait,
                                         std::function<void()> onWake)
    : inputFd_(inputFd),
      wakeFd_(wakeFd),
      beforeWait_(std::move(beforeWait)),
      onWake_(std::move(onWake)) {}

void RedirectedInputWait::awaitReadable() {
  pollfd input{inputFd_, POLLIN, 0};
  // A file, or a pipe that holds bytes: no wait, and no write to the display for every byte.
  if (::poll(&input, 1, 0) != 0) return;
  if (beforeWait_) beforeWait_();
  for (;;) {
    std::array<pollfd, 2> fds{{{inputFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};  // -1 is skipped
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;  // the resize signal itself; its byte is in the pipe
      return;                        // nothing can be waited on: the read decides
    }
    if (fds[1].revents & POLLIN) {
      if (onWake_) onWake_();
    } else if (fds[1].revents & deadEvents) {
      wakeFd_ = -1;  // the pipe is gone; it would only wake us for nothing
    }
    if (fds[0].revents != 0) return;
  }
}

}  // namespace tindre::platform::posix
