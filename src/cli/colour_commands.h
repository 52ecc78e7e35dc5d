#pragma once

#include "account/undo_line.h"
#include "cli/command_line.h"
#include "platform/backup_files.h"
#include "platform/file_system.h"

namespace tindre::cli {

// --rgb and --load: colours typed as colours, and the records of a palette file, checked whole
// and then written as --set writes (or into a patch, or nowhere for a dry run). Refusals, notes
// of rounded colours and the summary go to standard error; the result is the exit code.
class ColourCommands {
 public:
  static int runRgb(const Invocation& invocation, platform::FileSystem& files,
                    platform::BackupFiles& made, const PastedCommand& undo);
  // The palette comes from the path, or from standard input for "-".
  static int runLoad(const Invocation& invocation, platform::FileSystem& files,
                     platform::BackupFiles& made, const PastedCommand& undo);
};

}  // namespace tindre::cli
