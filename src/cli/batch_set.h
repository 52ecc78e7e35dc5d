#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "account/undo_line.h"
#include "cli/command_line.h"
#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre::cli {

// A value of the batch form: the byte to write, or nothing to keep the byte as it is.
using BatchByte = std::optional<std::uint8_t>;

// The batch form: the eight values checked, then written without the grid, one positioned write
// each, through the same channel and table as the editor.
class BatchSet {
 public:
  // The byte a typed value makes, as at a value prompt, or from a hex byte ("0xBB", "$BB"),
  // which only the command line takes; the refusal's text otherwise.
  static std::variant<BatchByte, std::string> byteOf(std::string_view typed);
  // The creature number as at "tind:"; the refusal's text otherwise.
  static std::variant<std::int16_t, std::string> creatureOf(std::string_view typed);

  // Runs the whole batch form over the file system and gives the exit code. Refusals and the
  // summary go to standard error.
  static int run(const Invocation& invocation, platform::FileSystem& files,
                 platform::BackupFiles& made, const PastedCommand& undo);
};

}  // namespace tindre::cli
