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

using Failure = WholeFile::Failure;

WholeFile failed(int error) {
  const bool missing = error == ENOENT || error == ENOTDIR;
  return {std::nullopt, std::strerror(error), missing ? Failure::Missing : Failure::Other};
}

const WholeFile tooLong{std::nullopt, {}, Failure::TooLong};

// What a name that is no regular file leads to.
std::optional<WholeFile> notAFile(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return WholeFile{std::nullopt, std::strerror(EISDIR), Failure::Folder};
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return WholeFile{std::nullopt, "a device, not a file", Failure::Other};
  return WholeFile{std::nullopt, "not a regular file", Failure::Other};
}

// Everything up to the end, after what came already, or refused once more than `limit` bytes came.
WholeFile readUpTo(int fd, std::size_t limit, std::size_t expected, std::string text = {}) {
  WholeFile file;
  text.reserve(std::min(expected, limit) + 1);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > limit) return tooLong;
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
  if (got == 0)
    return {std::nullopt, "a FIFO without a writer (give - to read standard input)", Failure::Other};
  if (got < 0 && errno != EAGAIN) return failed(errno);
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
  if (fd < 0) return failed(errno);
  WholeFile file;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    file = failed(errno);
  } else if (S_ISFIFO(status.st_mode)) {
    file = readFifo(fd, limit);
  } else if (auto refused = notAFile(status.st_mode)) {
    file = std::move(*refused);
  } else if (static_cast<std::uint64_t>(status.st_size) > limit) {
    file = tooLong;
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = readUpTo(fd, limit, static_cast<std::size_t>(status.st_size));
  }
  ::close(fd);
  return file;
}

}  // namespace tindre::platform
