// The host's files as drive C: typed components matched to stored names, transfers as counts.
#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/posix/portable_calls.h"
#include "platform/vt/entry_lookup.h"

namespace tindre::platform::posix {
namespace {

// The host has no drive letters: C stands for the whole tree, its root for the host root.
constexpr char onlyDrive = 'C';
// Every open: the descriptor is not inherited, a terminal never becomes ours, and nothing waits
// (a FIFO without its other end, a device without a carrier); a transfer that must wait waits in
// a poll that the break key can end.
constexpr int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Repeats a system call that a signal interrupted before it did anything.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

struct HostPath {
  std::string path;
  std::string directory;  // the directory the path's last component lies in, ending in "/"
};

using EntryResult = FileResult<std::optional<std::string>>;

// A name the command line gave: no lookup.
FileResult<FileHandle> openHostFile(const std::string& path, AccessCode access);
// The lookup, in the order it runs below.
FileResult<HostPath> hostPathOf(const FileName& name);
vt::EntryLookup findEntry(const std::string& directory, const vt::NameComponent& component);
vt::EntryLookup probeEntry(const std::string& directory, vt::EntryLookup lookup);
// What the host's answers mean to the file channel.
FileResult<FileHandle> openedOrFailure(int fd, const HostPath& host);
FileFailure failureOfOpen(int err);
FileFailure failureOfTransfer(int err, FileHandle handle);
bool openedReadOnlyByItsMedium(FileHandle handle);
Transfer writtenOrFailure(ssize_t moved, FileHandle handle);
int flagsOf(AccessCode access);
bool isDanglingLink(const std::string& path);

}  // namespace

void PosixFileSystem::setDeviceWait(DeviceWait* wait) {
  deviceWait_ = wait;
}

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
  // One component of the text per host component, so that each ".." climbs one host level. The
  // text is never read back as a host path, so a backslash inside a host name (which would split
  // it) is shown as a blank-free stand-in.
  std::string directory;
  for (const char* c = buffer.data(); *c != '\0'; ++c) {
    directory += *c == '/' ? '\\' : *c == '\\' ? '_' : *c;
  }
  if (!directory.empty() && directory.front() == '\\') directory.erase(0, 1);
  return directory;
}

bool PosixFileSystem::currentDirectoryCounts() const {
  return false;
}

FileResult<FileHandle> PosixFileSystem::open(const FileName& name, AccessCode access) {
  if (!name.hostPath.empty()) {
    return remembered(openHostFile(name.hostPath, access), name.hostPath);
  }
  const FileResult<HostPath> host = hostPathOf(name);
  if (host.failure) return {-1, host.failure};
  const int fd = retryInterrupted(
      [&] { return ::open(host.value.path.c_str(), flagsOf(access) | openFlags); });
  if (fd < 0) return openedOrFailure(fd, host.value);
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);  // a directory opens under no access code
    return {-1, FileFailure::AccessDenied};
  }
  return remembered({fd, {}}, host.value.path);
}

FileResult<FileHandle> PosixFileSystem::remembered(FileResult<FileHandle> opened,
                                                   const std::string& path) {
  if (!opened.failure) hostPaths_[opened.value] = path;
  return opened;
}

// Whether the path the handle was opened under still leads to the handle's file (the same device
// and file number): an editor that saves by writing a new file and renaming it over the old one
// leaves the handle on a file that no name reaches. Where it cannot be told, the write goes on.
bool PosixFileSystem::stillNamed(FileHandle handle) const {
  const auto found = hostPaths_.find(handle);
  if (found == hostPaths_.end()) return true;
  struct stat opened {};
  struct stat named {};
  if (::fstat(handle, &opened) != 0) return true;  // the write itself says what is wrong
  if (::stat(found->second.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

FileResult<FileHandle> PosixFileSystem::create(const FileName& name) {
  const FileResult<HostPath> host = hostPathOf(name);
  if (host.failure) return {-1, host.failure};
  const char* path = host.value.path.c_str();
  // Only the name itself is made, never the target of a link standing there; the umask takes its
  // share of 0666.
  const int fd = retryInterrupted(
      [&] { return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, 0666); });
  if (fd >= 0) return remembered({fd, {}}, host.value.path);
  if (errno == EROFS) return {-1, FileFailure::WriteProtected};
  if (errno != EEXIST) return openedOrFailure(fd, host.value);
  // Something took the name since the lookup: a file is used as it stands (the channel opens it
  // again with its own access code); a link to nowhere is refused.
  if (isDanglingLink(host.value.path)) return {-1, FileFailure::Other};
  const int existing = retryInterrupted([&] { return ::open(path, O_RDONLY | openFlags); });
  return remembered(openedOrFailure(existing, host.value), host.value.path);
}

std::optional<FileFailure> PosixFileSystem::close(FileHandle handle) {
  hostPaths_.erase(handle);
  if (::close(handle) == 0 || errno == EINTR) return std::nullopt;  // EINTR: closed all the same
  return failureOfOpen(errno);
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
  const ssize_t moved = retryInterrupted(
      [&] { return ::pread(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (moved >= 0) return {static_cast<std::size_t>(moved), {}};
  return {0, failureOfTransfer(errno, handle)};
}

Transfer PosixFileSystem::writeAt(FileHandle handle, std::uint32_t offset,
                                  std::span<const char> bytes) {
  if (!stillNamed(handle)) return {0, FileFailure::Replaced};
  const ssize_t moved = retryInterrupted(
      [&] { return ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  return writtenOrFailure(moved, handle);
}

Transfer PosixFileSystem::read(FileHandle handle, std::span<char> bytes) {
  for (;;) {
    const ssize_t moved =
        retryInterrupted([&] { return ::read(handle, bytes.data(), bytes.size()); });
    if (moved >= 0) return {static_cast<std::size_t>(moved), {}};
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, failureOfTransfer(errno, handle)};
    awaitReady(handle, false);
  }
}

Transfer PosixFileSystem::write(FileHandle handle, std::span<const char> bytes) {
  for (;;) {
    const ssize_t moved =
        retryInterrupted([&] { return ::write(handle, bytes.data(), bytes.size()); });
    if (moved >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      return writtenOrFailure(moved, handle);
    }
    awaitReady(handle, true);
  }
}

// The owner's alone: what is made here is a copy of an image whose readers are not known.
constexpr mode_t privateMode = 0600;

FileResult<FileHandle> PosixFileSystem::createNew(const FileName& name) {
  const FileResult<HostPath> host = hostPathOf(name);
  if (host.failure) return {-1, host.failure};
  const int fd = retryInterrupted([&] {
    return ::open(host.value.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags,
                  privateMode);
  });
  return remembered(openedOrFailure(fd, host.value), host.value.path);
}

std::optional<FileFailure> PosixFileSystem::flushToMedium(FileHandle handle) {
  if (retryInterrupted([&] { return flushDataToMedium(handle); }) == 0) return std::nullopt;
  return errno == ENOSPC || errno == EDQUOT ? FileFailure::NoDirectoryEntry
                                            : failureOfTransfer(errno, handle);
}

std::string PosixFileSystem::reachedPath(FileHandle handle) const {
  const auto found = hostPaths_.find(handle);
  if (found == hostPaths_.end()) return {};
  std::string_view path = found->second;
  if (path.starts_with("./")) path.remove_prefix(2);  // the lookup's own start, not the user's
  return std::string(path);
}

FileResult<std::uint64_t> PosixFileSystem::sizeOf(FileHandle handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return {0, failureOfTransfer(errno, handle)};
  return {static_cast<std::uint64_t>(status.st_size), {}};
}

std::optional<FileFailure> PosixFileSystem::lockForWriting(FileHandle handle, std::uint32_t offset,
                                                           std::uint32_t length) {
  if (retryInterrupted([&] {
        return lockRangeForWriting(handle, static_cast<off_t>(offset), static_cast<off_t>(length));
      }) == 0) {
    return std::nullopt;
  }
  switch (errno) {
    case EACCES:
    case EAGAIN:
      return FileFailure::SharingViolation;
    case ENOLCK:  // a file system that keeps no locks (some network ones): advisory, so go on
    case EOPNOTSUPP:
    case ENOSYS:
      return std::nullopt;
    default:
      return failureOfTransfer(errno, handle);
  }
}

std::optional<FileFailure> PosixFileSystem::remove(const FileName& name) {
  const FileResult<HostPath> host = hostPathOf(name);
  if (host.failure) return host.failure;
  if (::unlink(host.value.path.c_str()) == 0) return std::nullopt;
  return failureOfOpen(errno);
}

FileResult<NameKind> PosixFileSystem::kindOfName(const std::string& hostPath) {
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    if (errno == ENOENT) return {NameKind::Missing, {}};
    return {NameKind::Missing, failureOfOpen(errno)};
  }
  if (S_ISREG(status.st_mode)) return {NameKind::File, {}};
  if (S_ISDIR(status.st_mode)) return {NameKind::Folder, {}};
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return {NameKind::Device, {}};
  return {NameKind::Other, {}};
}

bool PosixFileSystem::sameFile(const std::string& one, const std::string& other) {
  struct stat first {};
  struct stat second {};
  return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

FileResult<std::optional<FileHandle>> PosixFileSystem::createExclusive(
    const std::string& hostPath) {
  // O_EXCL with O_NOFOLLOW: a link standing there, even to nowhere, is a taken name. The umask
  // takes its share of 0666, as for any file the user makes.
  const int fd = retryInterrupted([&] {
    return ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, 0666);
  });
  if (fd >= 0) return {remembered({fd, {}}, hostPath).value, {}};
  if (errno == EEXIST) return {std::nullopt, {}};
  if (errno == EROFS) return {std::nullopt, FileFailure::WriteProtected};
  return {std::nullopt, failureOfOpen(errno)};
}

std::optional<FileFailure> PosixFileSystem::replace(const std::string& from,
                                                    const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
  return errno == EXDEV ? FileFailure::Other : failureOfOpen(errno);
}

std::optional<FileFailure> PosixFileSystem::discard(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) == 0) return std::nullopt;
  return failureOfOpen(errno);
}

void PosixFileSystem::awaitReady(FileHandle handle, bool forWriting) {
  if (deviceWait_) {
    deviceWait_->awaitReady(handle, forWriting);
    return;
  }
  pollfd ready{handle, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  retryInterrupted([&] { return waitForDescriptors(&ready, 1, -1); });
}

namespace {

// A host path the command line gave, opened as it stands; what is missing is missing as the host
// says it, and only a regular file or a character device can hold an image (a directory, a pipe
// or a socket cannot).
FileResult<FileHandle> openHostFile(const std::string& path, AccessCode access) {
  const int fd =
      retryInterrupted([&] { return ::open(path.c_str(), flagsOf(access) | openFlags); });
  if (fd < 0) return {-1, failureOfOpen(errno)};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISCHR(status.st_mode))) {
    ::close(fd);
    return {-1, FileFailure::Other};
  }
  return {fd, {}};
}

// The host path a shaped name stands for. A name from the root starts at the host root; any other
// starts at the working directory, reached as it is (never through its text) and climbed once for
// each of its components that a ".." took away. Each later component is looked up in the
// directory before it.
FileResult<HostPath> hostPathOf(const FileName& name) {
  if (!name.hostPath.empty()) {  // named on the command line: used as it stands
    const std::size_t slash = name.hostPath.rfind('/');
    return {{name.hostPath, slash == std::string::npos ? "./" : name.hostPath.substr(0, slash + 1)},
            {}};
  }
  if (name.full.size() < 2 || name.full[0] != onlyDrive || name.full[1] != ':') {
    return {{}, FileFailure::UnrecognisedUnit};
  }
  const vt::ComponentWalk walk = vt::walkOf(name);
  std::string directory = "/";
  if (!walk.fromRoot) {
    directory = "./";
    for (std::size_t level = 0; level < name.levelsUp; ++level) directory += "../";
  }
  for (std::size_t k = 0; k < walk.components.size(); ++k) {
    const vt::EntryLookup lookup = findEntry(directory, walk.components[k]);
    const EntryResult entry = lookup.result();
    if (entry.failure) return {{}, entry.failure};
    const bool last = k + 1 == walk.components.size() && !walk.namesDirectory;
    // A missing file is made under the spelling the user typed, shortened as shaped.
    if (last) return {{directory + entry.value.value_or(lookup.spellingToCreate()), directory}, {}};
    if (!entry.value) return {{}, FileFailure::PathNotFound};
    directory += *entry.value + '/';
  }
  return {{directory, directory}, {}};  // the directory itself
}

struct DirectoryCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

// The directory's entries offered to the lookup of one component.
vt::EntryLookup findEntry(const std::string& directory, const vt::NameComponent& component) {
  vt::EntryLookup lookup(component);
  const int fd = retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  std::unique_ptr<DIR, DirectoryCloser> listing(fd >= 0 ? ::fdopendir(fd) : nullptr);
  if (!listing) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (err == EACCES) return probeEntry(directory, std::move(lookup));
    lookup.refuse(err == ENOENT || err == ENOTDIR ? FileFailure::PathNotFound : failureOfOpen(err));
    return lookup;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    if (lookup.offer(entry->d_name)) break;
  }
  return lookup;
}

// A directory that may be searched but not listed: only the exact spellings can be tried.
vt::EntryLookup probeEntry(const std::string& directory, vt::EntryLookup lookup) {
  for (const std::string& spelling : lookup.spellingsToProbe()) {
    struct stat status {};
    if (::lstat((directory + spelling).c_str(), &status) == 0) {
      lookup.offer(spelling);
      break;
    }
    if (errno == EACCES) {
      lookup.refuse(FileFailure::AccessDenied);
      break;
    }
  }
  return lookup;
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

bool isDanglingLink(const std::string& path) {
  struct stat link {};
  struct stat target {};
  return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
         ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
}

FileResult<FileHandle> openedOrFailure(int fd, const HostPath& host) {
  if (fd >= 0) return {fd, {}};
  const int err = errno;
  if (err == ENOENT) {
    struct stat status {};
    if (::stat(host.directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return {-1, FileFailure::PathNotFound};
    }
  }
  return {-1, failureOfOpen(err)};
}

FileFailure failureOfOpen(int err) {
  switch (err) {
    case ENOENT:
      return FileFailure::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:  // a name the host cannot hold cannot be reached
      return FileFailure::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:  // opened for reading instead; a write is then refused as write-protected
    case EISDIR:
    case ETXTBSY:
      return FileFailure::AccessDenied;
    case ENOSPC:
    case EDQUOT:
      return FileFailure::NoDirectoryEntry;
    case EMFILE:
    case ENFILE:
      return FileFailure::NoFreeHandle;
    case ENXIO:  // a FIFO with no reader, a device that is not there
    case ENODEV:
      return FileFailure::UnrecognisedUnit;
    case EIO:
      return FileFailure::DeviceError;
    default:
      return FileFailure::Other;
  }
}

// Whether the process may write the file by its own permissions (the owner's, the group's or
// everyone's bits, the first class that applies; the superuser always may).
bool permitsWriting(const struct stat& status) {
  const uid_t user = ::geteuid();
  if (user == 0) return true;
  if (status.st_uid == user) return (status.st_mode & S_IWUSR) != 0;
  bool inGroup = status.st_gid == ::getegid();
  if (!inGroup) {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    inGroup = count > 0 && std::find(groups.begin(), groups.begin() + count, status.st_gid) !=
                               groups.begin() + count;
  }
  return (status.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

// A handle that could only be opened for reading because its medium is read-only: the file itself
// would have let the open write. A read-only file is refused by the handle, whatever the medium
// (the host refuses the write on a read-only medium before it looks at the file's permissions).
bool openedReadOnlyByItsMedium(FileHandle handle) {
  struct statvfs volume {};
  struct stat status {};
  return ::fstatvfs(handle, &volume) == 0 && (volume.f_flag & ST_RDONLY) &&
         ::fstat(handle, &status) == 0 && permitsWriting(status);
}

FileFailure failureOfTransfer(int err, FileHandle handle) {
  switch (err) {
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
      return FileFailure::PositionRefused;
    case EROFS:
      return FileFailure::WriteProtected;
    case EBADF:  // a handle not opened for this direction: the file's refusal, or its medium's
      return openedReadOnlyByItsMedium(handle) ? FileFailure::WriteProtected
                                               : FileFailure::AccessDenied;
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

// A medium that cannot take the bytes is told by the count, as for a write that came up short.
Transfer writtenOrFailure(ssize_t moved, FileHandle handle) {
  if (moved >= 0) return {static_cast<std::size_t>(moved), {}};
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return {0, {}};
  return {0, failureOfTransfer(errno, handle)};
}

}  // namespace
}  // namespace tindre::platform::posix
