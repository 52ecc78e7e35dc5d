#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tindre {

struct ShapedName {
  platform::FileName name;
  bool wildcardInLastComponent = false;  // "*" or "?": the open refuses it
};

// Turns a typed file name into the full name that goes to the file system: drive, the drive's
// current directory unless the name starts at the root, upper-case letters, dot components
// resolved, each component cut to an 8-character base name and a 3- or 4-character extension.
// Refuses what cannot be a file name with error 64, an unknown drive with error 68.
class NameShaping {
 public:
  static constexpr std::size_t maxFullLength = 129;

  // The current directory of a drive as the file system reports it, or nothing.
  using DirectoryOf = std::function<std::optional<std::string>(char drive)>;

  // Whether the inserted current directory counts towards maxFullLength.
  enum class DirectoryLength { Counted, Uncounted };

  static ShapedName shape(std::string_view name, char currentDrive,
                          const DirectoryOf& currentDirectory,
                          DirectoryLength directoryLength = DirectoryLength::Counted);
};

}  // namespace tindre
