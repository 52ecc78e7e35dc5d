// The SIGWINCH self-pipe that wakes a key wait to draw the grid again.
#include "platform/posix/resize_watch.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/portable_calls.h"

namespace tindre::platform::posix {
namespace {

// Signal state: the handler only needs the write end.
int readEnd = -1;
volatile sig_atomic_t writeEnd = -1;

extern "C" void onResize(int) {
  wakeResizeWatch();
}

bool startWatch() {
  int ends[2];
  if (!openNonBlockingPipe(ends)) return false;
  readEnd = ends[0];
  writeEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a resize must not fail someone else's read or write
  if (::sigaction(SIGWINCH, &action, nullptr) != 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    readEnd = -1;
    writeEnd = -1;
    return false;
  }
  return true;
}

}  // namespace

void wakeResizeWatch() {
  const int savedErrno = errno;
  const char byte = 'r';
  // A full pipe already holds a notice, so a failed write loses nothing.
  if (writeEnd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  }
  errno = savedErrno;
}

int resizeWatchFd() {
  if (readEnd < 0) startWatch();
  return readEnd;
}

bool drainResizeWatch() {
  if (readEnd < 0) return false;
  bool resized = false;
  char bytes[64];
  for (;;) {
    const ssize_t got = ::read(readEnd, bytes, sizeof bytes);
    if (got > 0) {
      resized = true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return resized;  // empty (EAGAIN)
    }
  }
}

}  // namespace tindre::platform::posix
