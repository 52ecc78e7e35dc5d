// A small file read whole: opened without waiting, told by its kind, read up to a bound.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tindre::platform {
namespace {

// What a name that is no regular file leads to.
std::optional<std::string> notAFile(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return std::string(std::strerror(EISDIR));
  if (S_ISCHR(mode) || S_ISBLK(mode)) return std::string("a device, not a file");
  return std::string("not a regular file");
}

std::string tooLong(std::size_t limit) {
  return "larger than any palette (" + std::to_string(limit >> 20) + " MiB at most)";
}

// Everything up to the end, after what came already, or refused once more than `limit` bytes came.
WholeFile readUpTo(int fd, std::size_t limit, std::size_t expected, std::string text = {}) {
  WholeFile file;
  text.reserve(std::min(expected, limit) + 1);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.whyNot = std::strerror(errno);
      return file;
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > limit) {
      file.whyNot = tooLong(limit);
      return file;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  file.text = std::move(text);
  return file;
}

// A FIFO (as bash's <(command) gives) is read while it has a writer or bytes to give; one that has
// neither is refused rather than waited on.
WholeFile readFifo(int fd, std::size_t limit) {
  char buffer[65536];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return {std::nullopt, "a FIFO without a writer (give - to read standard input)"};
  if (got < 0 && errno != EAGAIN) return {std::nullopt, std::strerror(errno)};
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return readUpTo(fd, limit, 0, std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0));
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::size_t limit) {
  if (path == "-") return readUpTo(STDIN_FILENO, limit, 0);
  // Without O_NONBLOCK a FIFO's open waits for a writer that may never come; O_NOCTTY keeps a
  // terminal named here from becoming ours.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {std::nullopt, std::strerror(errno)};
  WholeFile file;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    file.whyNot = std::strerror(errno);
  } else if (S_ISFIFO(status.st_mode)) {
    file = readFifo(fd, limit);
  } else if (const auto kind = notAFile(status.st_mode)) {
    file.whyNot = *kind;
  } else if (static_cast<std::uint64_t>(status.st_size) > limit) {
    file.whyNot = tooLong(limit);
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = readUpTo(fd, limit, static_cast<std::size_t>(status.st_size));
  }
  ::close(fd);
  return file;
}

}  // namespace tindre::platform
