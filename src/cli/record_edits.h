#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "account/undo_line.h"
#include "cli/command_line.h"
#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre::cli {

// One record's new bytes, as --set, --rgb or --load give them; nothing keeps a byte.
struct RecordEdit {
  std::int16_t creature = 1;
  std::array<std::optional<std::uint8_t>, 8> bytes{};
};

// How the writing commands treat FILE.
struct EditSettings {
  std::string file;  // a host path, used as it stands
  bool backup = false;
  bool grow = false;  // a record not wholly inside FILE is written all the same
  bool quiet = false;
  bool dryRun = false;                       // say what would change, write nothing
  std::optional<std::string> patch;          // write the change into this patch; FILE is only read
  PastedCommand undo;  // whom the undo line is written for
  // --load's: a byte the file already holds is not written again, and only the records that
  // change get a line.
  bool onlyChanges = false;
};

// The edits of a writing command, checked whole before anything is written, then written into
// FILE (through the editor's table and channel), into a patch, or nowhere (a dry run). Each
// record gets its summary line, and after a write in place the undo line; both on standard
// error. The result is the exit code.
class RecordEdits {
 public:
  static EditSettings settingsOf(const Invocation& invocation, const PastedCommand& undo);
  static int run(std::span<const RecordEdit> edits, const EditSettings& settings,
                 platform::FileSystem& files, platform::BackupFiles& made);
};

}  // namespace tindre::cli
