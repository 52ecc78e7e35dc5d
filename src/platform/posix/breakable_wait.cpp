// A device wait that the break key can end: one poll of the device and the keyboard.
#include "platform/posix/breakable_wait.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/posix/portable_calls.h"

namespace tindre::platform::posix {

BreakableWait::BreakableWait(int keyFd, std::function<bool()> breakTyped,
                             std::function<void()> onBreak, bool askFirst)
    : keyFd_(keyFd),
      askFirst_(askFirst),
      breakTyped_(std::move(breakTyped)),
      onBreak_(std::move(onBreak)) {}

void BreakableWait::awaitReady(FileHandle handle, bool forWriting) {
  const short direction = forWriting ? POLLOUT : POLLIN;
  // Keys the key source already holds would not wake the poll: a break among them counts too.
  if (askFirst_ && breakTyped_()) onBreak_();
  for (;;) {
    std::array<pollfd, 2> fds{{{handle, direction, 0}, {keyFd_, POLLIN, 0}}};  // -1 is skipped
    if (waitForDescriptors(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the transfer is tried again and reports what is wrong
    }
    // Keys first: a break typed while the device also became ready still ends the wait. A
    // keyboard that hung up is the key source's to report when it is asked.
    if (fds[1].revents != 0) {
      if (breakTyped_()) onBreak_();
      return;
    }
    if (fds[0].revents != 0) return;
  }
}

}  // namespace tindre::platform::posix
