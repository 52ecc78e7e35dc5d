#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "palette/image_change.h"
#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre::cli {

enum class PatchKind { Ips, Bps };

// --patch OUT: the change written as a patch instead of into FILE, which is only read.
class PatchOutput {
 public:
  // Told by OUT's extension, in either case: ".ips" or ".bps"; nothing for any other.
  static std::optional<PatchKind> kindOf(std::string_view out);
  // Why OUT cannot take the patch of FILE: it names FILE itself.
  static std::optional<std::string> problemWith(const std::string& out, const std::string& file,
                                                platform::BackupFiles& made);
  // The patch of the change, or why there is none.
  static std::variant<std::vector<std::uint8_t>, std::string> make(PatchKind kind,
                                                                   const ImageChange& change);
  // Writes a temporary made fresh beside OUT, sends it to the medium and renames it over OUT, so
  // that OUT is either what it was or the whole patch; why not otherwise, the temporary removed.
  // Only a file or a missing name takes the patch: a folder, a device or a FIFO is refused.
  static std::optional<std::string> write(platform::FileSystem& files, platform::BackupFiles& made,
                                          const std::string& out,
                                          std::span<const std::uint8_t> patch);
};

}  // namespace tindre::cli
