// A pseudo-terminal pair for tests, opened raw or cooked.
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tindre::testing {

PtyPair::PtyPair(int rows, int columns) {
  // Starting from all zeros, cfmakeraw leaves output processing off, so a "\n" written to the
  // slave is not turned into "\r\n".
  termios raw{};
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&master_, &slave_, nullptr, &raw, &size) != 0)
    throw std::runtime_error("openpty failed");
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Started last, because readLoop uses master_ and stopPipe_ at once.
  reader_ = std::thread([this] { readLoop(); });
}

PtyPair::~PtyPair() {
  const char stop = 's';
  // The reader's poll has no timeout, so this byte is what wakes it. The join must come before the
  // closes, or the loop could poll descriptors that are already closed.
  [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &stop, 1);
  reader_.join();
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
  ::close(slave_);
  ::close(master_);
}

void PtyPair::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyPair::readLoop() {
  char buffer[8192];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return;
    }
    {
      // Text and count change under one lock, so a waiter that sees the new total also finds the
      // bytes in take().
      const std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(got));
      total_ += static_cast<std::size_t>(got);
    }
    arrived_.notify_all();
  }
}

// The total counts from construction and take() does not lower it: after 100 bytes and a take,
// waiting for 50 more means asking for 150.
bool PtyPair::waitForTotal(std::size_t total, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return total_ >= total; });
}

std::string PtyPair::take() {
  const std::lock_guard lock(mutex_);
  std::string bytes;
  bytes.swap(received_);
  return bytes;
}

}  // namespace tindre::testing
