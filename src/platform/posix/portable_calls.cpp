// Calls that only some POSIX systems have, each with its fallback.
#include "platform/posix/portable_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// pipe2 sets both flags at once, so no exec in another thread can inherit an end in between.
#if defined(__linux__) || defined(__FreeBSD__)
#define TINDRE_HAVE_PIPE2 1
#else
#define TINDRE_HAVE_PIPE2 0
#endif

namespace tindre::platform::posix {
namespace {

bool setFlags(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  const int descriptor = ::fcntl(fd, F_GETFD);
  return status != -1 && descriptor != -1 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) != -1 &&
         ::fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) != -1;
}

}  // namespace

bool openNonBlockingPipeWithoutPipe2(int ends[2]) {
  // The program has one thread, so nothing can exec between the pipe and the flags.
  if (::pipe(ends) != 0) return false;
  if (setFlags(ends[0]) && setFlags(ends[1])) return true;
  const int savedErrno = errno;
  ::close(ends[0]);
  ::close(ends[1]);
  errno = savedErrno;
  return false;
}

bool openNonBlockingPipe(int ends[2]) {
#if TINDRE_HAVE_PIPE2
  return ::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0;
#else
  return openNonBlockingPipeWithoutPipe2(ends);
#endif
}

}  // namespace tindre::platform::posix
