#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/vt/code_page_437.h"

namespace tindre::platform::posix {
namespace {

// The host has no drive letters: C stands for the whole tree, its root for the host root.
constexpr char onlyDrive = 'C';

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCaseLetter(a[i]) != upperCaseLetter(b[i])) return false;
  }
  return true;
}

// A typed component as the host spells it: codes 128..255 are code page 437 characters, host
// names are UTF-8; codes below 128 are themselves.
std::string hostSpelling(std::string_view component) {
  std::string out;
  for (char c : component) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 0x80) {
      out.push_back(c);
    } else {
      vt::appendUtf8(out, vt::glyphOf(code));
    }
  }
  return out;
}

FileFailure failureOfErrno(int err) {
  switch (err) {
    case ENOENT:
      return FileFailure::FileNotFound;
    case ENOTDIR:
      return FileFailure::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FileFailure::AccessDenied;
    case ENOSPC:
    case EDQUOT:
      return FileFailure::NoDirectoryEntry;
    case EIO:
      return FileFailure::DeviceError;
    default:
      return FileFailure::Other;
  }
}

FileFailure failureOfTransfer(int err) {
  switch (err) {
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
      return FileFailure::PositionRefused;
    case EBADF:  // a handle not opened for this direction
    case EACCES:
    case EPERM:
    case EISDIR:
      return FileFailure::AccessDenied;
    case EIO:
      return FileFailure::DeviceError;
    default:
      return FileFailure::Other;
  }
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

using EntryResult = FileResult<std::optional<std::string>>;

// A directory that may be searched but not listed: only the exact spellings can be tried.
EntryResult probeEntry(const std::string& directory, const std::string& typed,
                       const std::string& shaped) {
  for (const std::string* spelling : {&typed, &shaped}) {
    struct stat status {};
    if (::lstat((directory + *spelling).c_str(), &status) == 0) return {*spelling, {}};
    if (errno == EACCES) return {{}, FileFailure::AccessDenied};
  }
  return {};
}

struct DirectoryCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

// The entry of the directory that a component names: the one spelled as typed, else the one
// spelled as shaped (upper case), else the first in byte order that differs only in the case of
// its letters; nothing when none matches.
EntryResult findEntry(const std::string& directory, const std::string& typed,
                      const std::string& shaped) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::unique_ptr<DIR, DirectoryCloser> listing(fd >= 0 ? ::fdopendir(fd) : nullptr);
  if (!listing) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (err == ENOENT || err == ENOTDIR) return {{}, FileFailure::PathNotFound};
    if (err == EACCES) return probeEntry(directory, typed, shaped);
    return {{}, failureOfErrno(err)};
  }
  bool shapedSeen = false;
  std::optional<std::string> firstMatch;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName == typed) return {typed, {}};
    if (!sameLetters(entryName, shaped)) continue;
    if (entryName == shaped) {
      shapedSeen = true;
    } else if (!firstMatch || entryName < *firstMatch) {
      firstMatch = std::string(entryName);
    }
  }
  if (shapedSeen) return {shaped, {}};
  return {firstMatch, {}};
}

struct HostPath {
  std::string path;
  std::string directory;  // the directory the path's last component lies in, ending in "/"
};

// The host path a shaped name stands for. The part that came from the working directory is
// used as it stands; each later component is looked up in the directory before it.
FileResult<HostPath> hostPathOf(const FileName& name) {
  if (name.full.size() < 2 || name.full[0] != onlyDrive || name.full[1] != ':') {
    return {{}, FileFailure::UnrecognisedUnit};
  }
  const std::string_view full(name.full);
  const std::string_view typed(name.typed);
  std::string directory;
  for (char c : full.substr(2, name.fromDirectory - 2)) directory += isSeparator(c) ? '/' : c;
  if (directory.empty() || directory.back() != '/') directory += '/';

  std::size_t start = name.fromDirectory;
  for (;;) {
    const std::size_t end = std::min(full.find_first_of("\\/", start), full.size());
    const std::string shapedPart = hostSpelling(full.substr(start, end - start));
    const std::string typedPart = hostSpelling(typed.substr(start, end - start));
    const bool last = end == full.size();
    if (last && shapedPart.empty()) return {{directory, directory}, {}};  // the directory itself
    if (!shapedPart.empty()) {  // an empty component is the directory it stands in, as on the host
      const EntryResult entry = findEntry(directory, typedPart, shapedPart);
      if (entry.failure) return {{}, entry.failure};
      if (last) return {{directory + entry.value.value_or(typedPart), directory}, {}};
      if (!entry.value) return {{}, FileFailure::PathNotFound};
      directory += *entry.value + '/';
    }
    start = end + 1;
  }
}

int flagsOf(AccessCode access) {
  switch (access) {
    case AccessCode::ReadOnly:
      return O_RDONLY;
    case AccessCode::WriteOnly:
      return O_WRONLY;
    case AccessCode::ReadWrite:
      break;
  }
  return O_RDWR;
}

FileResult<FileHandle> openedOrFailure(int fd, const HostPath& host) {
  if (fd >= 0) return {fd, {}};
  const int err = errno;
  if (err == ENOENT && !isDirectory(host.directory)) return {-1, FileFailure::PathNotFound};
  return {-1, failureOfErrno(err)};
}

// A medium that cannot take the bytes is told by the count, as for a write that came up short.
Transfer writtenOrFailure(ssize_t moved) {
  if (moved >= 0) return {static_cast<std::size_t>(moved), {}};
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return {0, {}};
  return {0, failureOfTransfer(errno)};
}

}  // namespace

char PosixFileSystem::currentDrive() const {
  return onlyDrive;
}

std::optional<std::string> PosixFileSystem::currentDirectory(char drive) const {
  if (drive != onlyDrive) return std::nullopt;
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;  // removed, or unreachable from here
    buffer.resize(buffer.size() * 2);
  }
  std::string directory;
  for (const char* c = buffer.data(); *c != '\0'; ++c) directory += *c == '/' ? '\\' : *c;
  if (!directory.empty() && directory.front() == '\\') directory.erase(0, 1);
  return directory;
}

FileResult<FileHandle> PosixFileSystem::open(const FileName& name, AccessCode access) {
  const FileResult<HostPath> host = hostPathOf(name);
  if (host.failure) return {-1, host.failure};
  const int fd = ::open(host.value.path.c_str(), flagsOf(access) | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return openedOrFailure(fd, host.value);
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);  // a directory opens under no access code
    return {-1, FileFailure::AccessDenied};
  }
  return {fd, {}};
}

FileResult<FileHandle> PosixFileSystem::create(const FileName& name) {
  const FileResult<HostPath> host = hostPathOf(name);
  if (host.failure) return {-1, host.failure};
  // No O_TRUNC or O_EXCL: a file that appeared since the open keeps its content and is used.
  // The umask takes its share of 0666.
  const int fd = ::open(host.value.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  return openedOrFailure(fd, host.value);
}

std::optional<FileFailure> PosixFileSystem::close(FileHandle handle) {
  if (::close(handle) == 0 || errno == EINTR) return std::nullopt;  // EINTR: closed all the same
  return failureOfErrno(errno);
}

bool PosixFileSystem::isCharacterDevice(FileHandle handle) {
  struct stat status {};
  return ::fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

bool PosixFileSystem::setRawMode(FileHandle) {
  // A host device handle moves bytes as they are. A terminal's line settings belong to whoever
  // owns that terminal (the display, when it is ours) and are left alone.
  return true;
}

Transfer PosixFileSystem::readAt(FileHandle handle, std::uint32_t offset, std::span<char> bytes) {
  for (;;) {
    const ssize_t moved = ::pread(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (moved >= 0) return {static_cast<std::size_t>(moved), {}};
    if (errno != EINTR) return {0, failureOfTransfer(errno)};
  }
}

Transfer PosixFileSystem::writeAt(FileHandle handle, std::uint32_t offset,
                                  std::span<const char> bytes) {
  for (;;) {
    const ssize_t moved = ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (moved >= 0 || errno != EINTR) return writtenOrFailure(moved);
  }
}

Transfer PosixFileSystem::read(FileHandle handle, std::span<char> bytes) {
  for (;;) {
    const ssize_t moved = ::read(handle, bytes.data(), bytes.size());
    if (moved >= 0) return {static_cast<std::size_t>(moved), {}};
    if (errno != EINTR) return {0, failureOfTransfer(errno)};
  }
}

Transfer PosixFileSystem::write(FileHandle handle, std::span<const char> bytes) {
  for (;;) {
    const ssize_t moved = ::write(handle, bytes.data(), bytes.size());
    if (moved >= 0 || errno != EINTR) return writtenOrFailure(moved);
  }
}

}  // namespace tindre::platform::posix
