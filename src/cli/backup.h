#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tindre::cli {

struct BackupOutcome {
  std::string name;  // the backup's host path, made or tried
  // Why it was not made; nothing when the whole image is in it and on the medium.
  std::optional<std::string> problem;
  // How a write refused for it tells the file channel: a short count (a full medium) or a failure.
  std::optional<platform::FileFailure> failure;
};

// Copies an open image, whole, to the first free name of FILE.bak, FILE.bak.1, FILE.bak.2, ...
// beside it. An existing file is never written over; a copy that cannot be finished is removed.
class Backup {
 public:
  static BackupOutcome make(platform::FileSystem& files, platform::FileHandle image,
                            std::string_view imageHostPath);
};

}  // namespace tindre::cli
