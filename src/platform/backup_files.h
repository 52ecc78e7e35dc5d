#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace tindre::platform {

// What a host path leads to, through links.
enum class NameKind : std::uint8_t {
  Missing,
  File,  // a regular file
  Folder,
  Device,  // a character or block device
  Other,   // a FIFO, a socket: nothing a file can be put in place of
};

// What the files made beside the image ask of the host, on top of the file system's opens, reads,
// writes and flushes: the backup, a file made fresh and removed when unfinished; the patch, a file
// written whole and then put in place under its name. The patch's names are host paths as the
// command line gave them (UTF-8), used as they stand.
class BackupFiles {
 public:
  virtual ~BackupFiles() = default;

  // Creates a file that does not exist yet, for reading and writing, that only its owner may
  // read or write; fails when it exists.
  virtual FileResult<FileHandle> createNew(const FileName& name) = 0;
  virtual std::optional<FileFailure> remove(const FileName& name) = 0;

  virtual FileResult<NameKind> kindOfName(const std::string& hostPath) = 0;
  // Whether both paths lead to one file; false when either leads to none.
  virtual bool sameFile(const std::string& one, const std::string& other) = 0;
  // Makes the file, empty, for writing, only where nothing bears the name (not even a link to
  // nowhere), in one request, so that no other program can slip a file or a link in between.
  // Nothing (and no failure) when the name is taken.
  virtual FileResult<std::optional<FileHandle>> createExclusive(const std::string& hostPath) = 0;
  // Puts the closed file `from` in place of `to` in one step: `to` is then either what it was or
  // the file `from` was.
  virtual std::optional<FileFailure> replace(const std::string& from, const std::string& to) = 0;
  virtual std::optional<FileFailure> discard(const std::string& hostPath) = 0;
};

}  // namespace tindre::platform
