#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tindre::platform {

// Names are shaped and matched with the letters a..z taken as A..Z and every other code as it is.
constexpr char upperCaseLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Backslash and slash both separate the components of a name.
constexpr bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The platform's handle of an open file.
using FileHandle = int;

// What the file channel asks for when it opens an existing file.
enum class AccessCode : std::uint8_t { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

// The ways a file operation can fail, as the file channel tells them apart. The first group are
// refusals; the second are hardware conditions, which the channel raises at once whatever it was
// doing.
enum class FileFailure : std::uint8_t {
  FileNotFound,
  PathNotFound,
  AccessDenied,
  NoDirectoryEntry,  // a create that could not make its directory entry
  SharingViolation,  // a sharing or lock violation
  NoFreeHandle,      // the platform has no handle left to give
  Ambiguous,         // two or more stored names fit the shaped name equally well
  PositionRefused,
  Replaced,  // the name the file was opened under leads to another file now, or to none
  Other,
  // Hardware conditions.
  WriteProtected,
  UnrecognisedUnit,
  OutOfPaper,
  WriteFault,
  NotReady,
  UnrecognisedMedia,
  DeviceError,  // any other hardware condition
};

// A shaped full name, as the file system receives it.
struct FileName {
  // Drive letter, ":", then backslash-separated components in upper case: "C:\WORK\IMAGE.BIN".
  std::string full;
  // The same characters with the letters in the case the user typed them: "C:\WORK\image.bin".
  // Always as long as `full`.
  std::string typed;
  // How many leading characters of `full` are the drive and the part of its current directory
  // that the shaping inserted: used as they stand, not looked up.
  std::size_t fromDirectory = 0;
  // How many components of the inserted current directory a ".." took away, so that a file system
  // can climb from its own current directory instead of reading the inserted text back.
  std::size_t levelsUp = 0;
  // When not empty, the host file itself as the command line named it: used as it stands, with no
  // shaping, no lookup and no case folding.
  std::string hostPath;
  // The components after the inserted directory (or the root) as typed, before the shortening:
  // one for each component of `full` there that is not empty. Empty when not known.
  std::vector<std::string> spelled;
};

template <typename T>
struct FileResult {
  T value{};
  std::optional<FileFailure> failure;  // set when the operation failed; value is then unused
};

// A transfer's count of bytes actually moved, or its failure.
using Transfer = FileResult<std::size_t>;

// What a device transfer does when its device has nothing to give or take yet: it waits on the
// device and on the keyboard together, so that the break key can end a wait that may never end.
class DeviceWait {
 public:
  virtual ~DeviceWait() = default;
  // Returns once the handle may be ready for the transfer, or once keys came in and the break was
  // not among them. When it was, the program ends through the break and this never returns.
  virtual void awaitReady(FileHandle handle, bool forWriting) = 0;
};

// The file system under the file channels. Each call is one request to the platform.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The letter of the current drive, upper case.
  virtual char currentDrive() const = 0;
  // The drive's current directory without drive and leading separator, components separated by
  // backslashes, empty for the root; nothing when the drive does not exist.
  virtual std::optional<std::string> currentDirectory(char drive) const = 0;
  // Whether a drive's current directory counts towards a full name's length. A host whose
  // working directory stands for it reaches that directory as it is, whatever its length.
  virtual bool currentDirectoryCounts() const { return true; }

  // Opens an existing file; never creates, never truncates. A name with a host path opens that
  // path as it stands, and only when it is a regular file or a character device.
  virtual FileResult<FileHandle> open(const FileName& name, AccessCode access) = 0;
  // Creates a missing file, empty, and opens it for reading and writing. Only the name itself is
  // made: a file that took the name meanwhile is opened as it stands (never truncated or
  // replaced), and a name that is a link to nowhere is refused.
  virtual FileResult<FileHandle> create(const FileName& name) = 0;
  virtual std::optional<FileFailure> close(FileHandle handle) = 0;

  virtual bool isCharacterDevice(FileHandle handle) = 0;
  // Switches a device to raw, untranslated transfer; false when it refuses.
  virtual bool setRawMode(FileHandle handle) = 0;

  // One positioned read or write at the 0-based offset; a read at or past the end moves 0 bytes,
  // a write past the end lengthens the file, a write the medium cannot hold moves fewer bytes.
  // A write first checks that the name the handle was opened under still leads to its file: when
  // another program replaced or removed it meanwhile, nothing is written and it fails as Replaced.
  virtual Transfer readAt(FileHandle handle, std::uint32_t offset, std::span<char> bytes) = 0;
  virtual Transfer writeAt(FileHandle handle, std::uint32_t offset,
                           std::span<const char> bytes) = 0;
  // Sends what was written to the handle's file through to the medium.
  virtual std::optional<FileFailure> flushToMedium(FileHandle handle) = 0;
  // How many bytes the handle's file holds.
  virtual FileResult<std::uint64_t> sizeOf(FileHandle handle) = 0;
  // Whether the name the handle was opened under still leads to the handle's file; true where it
  // cannot be told.
  virtual bool stillNamed(FileHandle handle) const = 0;
  // The host's own path of the file the handle opened, as the host spells it (relative to the
  // working directory when the name was); empty where the host does not tell.
  virtual std::string reachedPath(FileHandle handle) const = 0;
  // An advisory write lock on the bytes from the 0-based offset, held until the handle is closed;
  // SharingViolation when another handle holds a lock on any of them. Where the file system keeps
  // no locks, nothing is locked and nothing fails.
  virtual std::optional<FileFailure> lockForWriting(FileHandle handle, std::uint32_t offset,
                                                    std::uint32_t length) = 0;
  // A device is not positioned: one read or write where it stands.
  virtual Transfer read(FileHandle handle, std::span<char> bytes) = 0;
  virtual Transfer write(FileHandle handle, std::span<const char> bytes) = 0;
};

}  // namespace tindre::platform
