#pragma once

#include <optional>

#include "platform/file_system.h"

namespace tindre::platform {

// What only the backup beside the image asks of the host, on top of the file system's opens,
// reads, writes and flushes: a file made fresh, and removed when unfinished.
class BackupFiles {
 public:
  virtual ~BackupFiles() = default;

  // Creates a file that does not exist yet, for reading and writing, that only its owner may
  // read or write; fails when it exists.
  virtual FileResult<FileHandle> createNew(const FileName& name) = 0;
  virtual std::optional<FileFailure> remove(const FileName& name) = 0;
};

}  // namespace tindre::platform
