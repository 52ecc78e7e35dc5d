#pragma once

#include <functional>

namespace tindre::platform::posix {

// The wait for a redirected standard input (a script feeding keys) while the display is a
// terminal that someone watches. Before the process blocks, the display is brought up to date, so
// that what the last byte caused shows before the next byte comes; while it blocks, a resize of
// the terminal is acted on as a key wait would (wakeFd is the resize watch's pipe, -1 for none).
class RedirectedInputWait {
 public:
  RedirectedInputWait(int inputFd, int wakeFd, std::function<void()> beforeWait,
                      std::function<void()> onWake);

  // Returns once inputFd can be read without blocking: a byte, its end, or a failure that the
  // read then reports. Returns at once, and shows nothing, when the input is ready.
  void awaitReadable();

 private:
  int inputFd_;
  int wakeFd_;
  std::function<void()> beforeWait_;
  std::function<void()> onWake_;
};

}  // namespace tindre::platform::posix
