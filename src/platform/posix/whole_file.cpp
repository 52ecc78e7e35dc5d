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
  if (S_ISFIFO(mode)) return std::string("a FIFO, not a file (give - to read standard input)");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return std::string("a device, not a file");
  return std::string("not a regular file");
}

std::string tooLong(std::size_t limit) {
  return "larger than any palette (" + std::to_string(limit >> 20) + " MiB at most)";
}

// Everything up to the end, or refused once more than `limit` bytes came.
WholeFile readUpTo(int fd, std::size_t limit, std::size_t expected) {
  WholeFile file;
  std::string text;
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
