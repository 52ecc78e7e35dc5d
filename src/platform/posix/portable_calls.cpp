// Calls that only some POSIX systems have, each with its fallback.
#include "platform/posix/portable_calls.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

// pipe2 sets both flags at once, so no exec in another thread can inherit an end in between.
#if defined(__linux__) || defined(__FreeBSD__)
#define TINDRE_HAVE_PIPE2 1
#else
#define TINDRE_HAVE_PIPE2 0
#endif

#ifdef __APPLE__
#define TINDRE_POLL_TAKES_DEVICES 0
#else
#define TINDRE_POLL_TAKES_DEVICES 1
#endif

namespace tindre::platform::posix {
namespace {

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Marks the descriptors select cannot take; true when there was one.
bool markUnusable(pollfd* fds, nfds_t count) {
  bool marked = false;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;
    if (fds[i].fd >= FD_SETSIZE || !isOpen(fds[i].fd)) {
      fds[i].revents = POLLNVAL;
      marked = true;
    }
  }
  return marked;
}

int countReady(const pollfd* fds, nfds_t count) {
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i)
    if (fds[i].revents != 0) ++ready;
  return ready;
}

bool setFlags(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  const int descriptor = ::fcntl(fd, F_GETFD);
  return status != -1 && descriptor != -1 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) != -1 &&
         ::fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) != -1;
}

}  // namespace

int waitWithSelect(pollfd* fds, nfds_t count, int timeoutMilliseconds) {
  if (markUnusable(fds, count)) return countReady(fds, count);
  fd_set readable, writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  int highest = -1;
  for (nfds_t i = 0; i < count; ++i) {
    const int fd = fds[i].fd;
    if (fd < 0) continue;
    if (fds[i].events & POLLIN) FD_SET(fd, &readable);
    if (fds[i].events & POLLOUT) FD_SET(fd, &writable);
    if (fd > highest) highest = fd;
  }
  timeval timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
  const int result = ::select(highest + 1, &readable, &writable, nullptr,
                              timeoutMilliseconds < 0 ? nullptr : &timeout);
  if (result < 0) return -1;  // EINTR included: the callers retry as after poll
  for (nfds_t i = 0; i < count; ++i) {
    const int fd = fds[i].fd;
    if (fd < 0) continue;
    if (FD_ISSET(fd, &readable)) fds[i].revents |= POLLIN;
    if (FD_ISSET(fd, &writable)) fds[i].revents |= POLLOUT;
  }
  return countReady(fds, count);
}

int waitForDescriptors(pollfd* fds, nfds_t count, int timeoutMilliseconds) {
#if TINDRE_POLL_TAKES_DEVICES
  return ::poll(fds, count, timeoutMilliseconds);
#else
  return waitWithSelect(fds, count, timeoutMilliseconds);
#endif
}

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

int lockRangeForWriting(int fd, off_t start, off_t length) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return 0;
  if (errno != EINVAL) return -1;  // EINVAL: a kernel older than these locks
  range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
#endif
  return ::fcntl(fd, F_SETLK, &range);
}

int flushDataToMedium(int fd) {
#ifdef __APPLE__
  // fsync there leaves the bytes in the drive's cache.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
  return ::fsync(fd);
#else
  return ::fdatasync(fd);
#endif
}

}  // namespace tindre::platform::posix
